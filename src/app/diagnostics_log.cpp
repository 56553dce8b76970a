#include "app/diagnostics_log.h"

#include <qcoro/qcorotimer.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <memory>

#include "core/logging.h"

namespace tavik {

namespace {

// Captures are written in pieces of this size with a pass of the event loop
// between them, so a long exercise's capture does not freeze the window.
constexpr qsizetype kWriteChunk = 1024 * 1024;

QByteArray headerLine(const QString& text) {
    return text.toUtf8() + '\n';
}

// Creates the first free file of the name rule. The file is opened with
// NewOnly, so a file made by someone else between the test and the open is
// never emptied: its name is skipped like any other taken name.
std::unique_ptr<QFile> createLogFile(const QString& folder, const QDateTime& startTime) {
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty()) {
        throw DiagnosticsLogFailure("No documents folder is known");
    }
    if (!folderInfo.exists()) {
        throw DiagnosticsLogFailure(
            QStringLiteral("The folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));
    }
    if (!folderInfo.isDir()) {
        throw DiagnosticsLogFailure(
            QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
    }
    const QDir dir(folder);
    for (int counter = 0;; ++counter) {
        auto file =
            std::make_unique<QFile>(dir.filePath(diagnosticsLogFileName(startTime, counter)));
        const QFileInfo candidate(file->fileName());
        if (candidate.exists() || candidate.isSymLink()) {
            continue;
        }
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return file;
        }
        const QFileInfo after(file->fileName());
        if (after.exists() || after.isSymLink()) {
            continue;  // taken since the test above
        }
        throw DiagnosticsLogFailure(
            QStringLiteral("%1 could not be created: %2")
                .arg(QDir::toNativeSeparators(file->fileName()), file->errorString()));
    }
}

}  // namespace

QString diagnosticsLogFileName(const QDateTime& startTime, int counter) {
    QString name =
        QStringLiteral("tavik_et-") + startTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    if (counter > 0) {
        name += QLatin1Char('-') + QString::number(counter);
    }
    return name + QStringLiteral(".log");
}

QByteArray diagnosticsLogContent(const AppDiagnostics& diagnostics, const QString& systemText) {
    QString firmware;
    QString serial;
    QString lane;
    if (const auto& device = diagnostics.lastDeviceInfo()) {
        firmware = QString::number(device->firmwareVersion);
        serial = device->serialNumber;
        lane = device->laneNum ? QString::number(*device->laneNum) : QStringLiteral("null");
    }
    QByteArray content = headerLine(QStringLiteral("Tavik-Et-Log"));
    content += headerLine(QStringLiteral("App version: ") + diagnostics.versionText() +
                          QStringLiteral("; ") + systemText);
    content += headerLine(QStringLiteral("FW version: ") + firmware + QStringLiteral("; Serial: ") +
                          serial + QStringLiteral("; Lane: ") + lane);
    content += diagnostics.capturedBytes();
    return content;
}

QCoro::Task<QString> saveDiagnosticsLog(const AppDiagnostics& diagnostics, QString folder,
                                        QString systemText) {
    // Everything is taken from the record before the first pass of the event
    // loop: the record may change or go away while the file is written.
    const QByteArray content = diagnosticsLogContent(diagnostics, systemText);
    const std::unique_ptr<QFile> file = createLogFile(folder, diagnostics.startTime());
    const QString path = QDir::toNativeSeparators(file->fileName());

    auto fail = [&](const QString& what) {
        const QString text = QStringLiteral("%1 could not be written: %2").arg(path, what);
        file->close();
        // The file is ours (created above); a partial log is worth nothing.
        file->remove();
        return DiagnosticsLogFailure(text);
    };

    for (qsizetype offset = 0; offset < content.size(); offset += kWriteChunk) {
        if (offset > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        }
        const qsizetype length = std::min(kWriteChunk, content.size() - offset);
        if (file->write(content.constData() + offset, length) != length) {
            throw fail(file->errorString());
        }
    }
    if (!file->flush()) {
        throw fail(file->errorString());
    }
    file->close();
    if (file->error() != QFileDevice::NoError) {
        throw fail(file->errorString());
    }
    qCDebug(lcApp).noquote() << "Diagnostics log saved as" << path;
    co_return path;
}

}  // namespace tavik
