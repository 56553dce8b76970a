// Windows platform layer. Built only on Windows.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: the shell headers build on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QSysInfo>

#include "app/platform/platform_services.h"
#include "core/logging.h"

namespace tavik {

namespace {

// Stops the build if the SDK's flags ever combine to a different value.
static_assert((ES_CONTINUOUS | ES_DISPLAY_REQUIRED) == 0x80000002);

class WindowsPlatformServices final : public PlatformServices {
public:
    // The request belongs to the calling thread, so call this from one that lasts as long as the
    // display must stay on. The system call returns the previous state, and 0 means failure.
    // Nothing is awaited: the task is finished when the call returns.
    QCoro::Task<void> keepAwake() override {
        // Never cleared: the system drops the request when the program ends.
        if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) == 0) {
            qCWarning(lcApp) << "The display could not be kept on";
        }
        co_return;
    }

    [[nodiscard]] QString documentsFolder() const override {
        PWSTR path = nullptr;
        const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path);
        QString folder;
        if (SUCCEEDED(result) && path != nullptr) {
            // Copies the text, so the system's buffer can be freed below.
            folder = QString::fromWCharArray(path);
        } else {
            qCWarning(lcApp) << "The documents folder is unknown, error" << Qt::hex << result;
        }
        // The buffer is freed whether or not the call succeeded.
        CoTaskMemFree(path);
        return folder;
    }

    void showInFileManager(const QString& path) override {
        const QString nativePath = QDir::toNativeSeparators(path);
        // "/select," and the path are separate arguments so that a path with spaces is quoted by
        // itself, as in: explorer /select, "C:\My Files\a.log". The separators are converted
        // because Explorer expects backslashes.
        const QStringList arguments = QFileInfo::exists(path)
                                          ? QStringList{QStringLiteral("/select,"), nativePath}
                                          : QStringList{nativePath};
        // Success means only that the process started; what Explorer then does with the path is
        // not observed.
        if (!QProcess::startDetached(QStringLiteral("explorer"), arguments)) {
            qCDebug(lcApp).noquote() << "The file manager could not be started for" << nativePath;
        }
    }

    [[nodiscard]] QString systemText() const override {
        // The kernel version adds the build number, for example "Windows 10 Version 1809
        // (10.0.17763)".
        const QString version =
            QStringLiteral("%1 (%2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
        return formatSystemText(QStringLiteral("windows"), version, QStringLiteral("windows"));
    }
};

}  // namespace

std::unique_ptr<PlatformServices> createPlatformServices() {
    return std::make_unique<WindowsPlatformServices>();
}

}  // namespace tavik
