#pragma once

#include <QByteArray>
#include <QString>

#include "session/session_types.h"

namespace tavik {

// The shots of a session as comma-separated values, UTF-8, for spreadsheets: a header row,
// then one row per shot in the order they came, each ended by a line feed. Columns: series
// (0 the sighting series, 1, 2 … the match series), number, time (as the device counts it),
// x and y in millimetres from the centre (y downwards; empty for a position the target could
// not measure), decimal score, integer score, inner ten (1 or 0), direction (its value name,
// as the journal writes it), seconds since the previous shot of the session came (by the
// program's clock; empty for the first shot and where either arrival was not recorded).
// New columns go at the end, so that tools reading the older columns by place keep working.
// Numbers are written the same whatever the language: a point
// before the decimals, no group separators, the shortest digits that read back as the value.
// The header names are fixed, so that tools reading the file need not know the language.
// A series number names one series in the file: it is the series' own index, which a second
// match start does not reuse (the new match's series count on after the last one),
// while the shot numbers start again at 1; so series and number together name one shot.
[[nodiscard]] QByteArray sessionCsv(const Session& session);
// The CSV as a file at path, which it replaces only once the whole file is written (see
// saveExport). Throws ExportFailure.
void saveSessionCsv(const Session& session, const QString& path);

}  // namespace tavik
