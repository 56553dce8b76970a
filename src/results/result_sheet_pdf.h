#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include "results/session_progress.h"
#include "results/sight_correction.h"
#include "session/session_types.h"

namespace tavik {

// What a printed result sheet shows: the session (its face, shooter, series and match), when
// it began, the device that delivered its shots, and whether its record can be trusted.
struct ResultSheet {
    SessionState state;
    QDateTime startedAt;
    QString device;
    // The journal found the record changed after it was written.
    bool edited = false;
    // The program stopped before the session ended.
    bool unfinished = false;
    // The interface language (as AppTexts::localeCode names it) that the date is written in;
    // the texts follow the installed translation.
    QString localeCode = QStringLiteral("en");
    // The click value of the shooter's sight on this face, when one is kept: the sheet then
    // says how to move the sight after the sighting shots.
    std::optional<ClickValue> sightClick = std::nullopt;
    // The face's recorded sessions over time and this session's point among them (-1: not
    // among them): a second page plots them when more than one session has match shots.
    SessionProgress progress = {};
    int progressPoint = -1;
};

// Writes the sheet as a PDF on A4 portrait: a header with the shooter, the face, the date and
// the device; the face with every shot, drawn by the shooting screen's face painter; the match
// summary and the group figures of the match, the sight correction after the sighting shots
// (with a click value) and an enlarged detail of the face around the group; then a table for each
// series with its totals and group figures, on as many pages as they need; last, a page with the
// face's progress over its recorded sessions when two or more have match shots. Texts are in the
// current interface language. Needs a QGuiApplication (fonts). False when out cannot be written.
bool writeResultSheetPdf(const ResultSheet& sheet, QIODevice& out);
// The sheet as a file at path, which it replaces only once the whole sheet is written (see
// saveExport). Throws ExportFailure.
void saveResultSheetPdf(const ResultSheet& sheet, const QString& path);

}  // namespace tavik
