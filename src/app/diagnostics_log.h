#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/app_diagnostics.h"
#include "core/failures.h"

namespace tavik {

// The diagnostics log could not be written; the text says why.
class DiagnosticsLogFailure : public Failure {
    using Failure::Failure;
};

// "tavik_et-yyyy-MM-dd_HH-mm-ss", then "-<counter>" when counter > 0, then ".log".
[[nodiscard]] QString diagnosticsLogFileName(const QDateTime& startTime, int counter = 0);

// The log's three header lines followed by the captured bytes, unchanged.
[[nodiscard]] QByteArray diagnosticsLogContent(const AppDiagnostics& diagnostics,
                                               const QString& systemText);

// Writes the log into a new file in the folder, named after the record's start
// time with the first free counter, and returns the file's path in the
// platform's own form once the file is closed. Never overwrites a file. The
// record is read once, at the call; it is not changed. Fails with a
// DiagnosticsLogFailure whose text says what went wrong.
QCoro::Task<QString> saveDiagnosticsLog(const AppDiagnostics& diagnostics, QString folder,
                                        QString systemText);

}  // namespace tavik
