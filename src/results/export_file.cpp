#include "results/export_file.h"

#include <QDir>
#include <QSaveFile>

#include "results/result_texts.h"

namespace tavik {

namespace {

ExportFailure failureOf(const QSaveFile& file, const QString& reason) {
    return ExportFailure(
        result_texts::cannotWrite(QDir::toNativeSeparators(file.fileName()), reason));
}

}  // namespace

void saveExport(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Unbuffered: the bytes go to the disk inside write(), whose failure QSaveFile keeps for
    // commit(); a buffer flushed by commit() itself could fail without stopping the rename.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw failureOf(file, file.errorString());
    }
    const qint64 written = file.write(content);
    if (written != content.size()) {
        // A write that the disk cut short (full, or a file size limit) leaves Qt without a
        // reason; the system's last error, read before anything else can change it, is that
        // reason. The reason is taken here in any case: commit() closes the file first, which
        // forgets it. A file left uncommitted is removed with its QSaveFile.
        throw failureOf(file, written < 0 ? file.errorString() : qt_error_string(-1));
    }
    if (!file.commit()) {
        throw failureOf(file, file.errorString());
    }
}

}  // namespace tavik
