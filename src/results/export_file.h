#pragma once

#include <QByteArray>
#include <QString>

#include "core/failures.h"

namespace tavik {

// An export could not be written. The text names the file and the system's reason, in the
// interface language as far as the system gives one.
class ExportFailure : public Failure {
    using Failure::Failure;
};

// Writes content to path through a temporary file beside it that takes the path's place only
// once all of it is written and flushed to the disk: a failed export leaves a file that was
// there as it was, and never leaves a part of the new one. Throws ExportFailure.
void saveExport(const QString& path, const QByteArray& content);

}  // namespace tavik
