#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

namespace tavik {

// What the program needs from the operating system: keeping the display on,
// the user's documents folder, showing a file in the file manager and the
// system's name for the diagnostics log. One implementation per platform.
class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Keeps the display on for the rest of the run. Where the platform offers no
    // way to do so this completes without effect; it never fails.
    virtual QCoro::Task<void> keepAwake() = 0;

    // The user's documents folder, or an empty text if the platform names none.
    [[nodiscard]] virtual QString documentsFolder() const = 0;

    // Opens the file manager with the file selected if it exists, otherwise on the
    // path itself. Returns at once; failures of the file manager are ignored.
    virtual void showInFileManager(const QString& path) = 0;

    // The system part of the log's version line, see formatSystemText.
    [[nodiscard]] virtual QString systemText() const = 0;
};

// "OS: <name> Version: <version> (TargetPlatform.<platform>)".
[[nodiscard]] inline QString formatSystemText(const QString& osName, const QString& osVersion,
                                              const QString& platform) {
    return QStringLiteral("OS: %1 Version: %2 (TargetPlatform.%3)")
        .arg(osName, osVersion, platform);
}

// The folder that files are saved into (exports, the diagnostics log): the documents folder,
// made when it is missing, as it is on a fresh account or a kiosk; the home folder when there
// is no documents folder and it cannot be made; empty when neither is there.
[[nodiscard]] QString saveFolder(const QString& documents);

// The services of the platform the program was built for.
[[nodiscard]] std::unique_ptr<PlatformServices> createPlatformServices();

}  // namespace tavik
