/*
 * Implements the platform services for free desktops, mostly through asynchronous calls on the
 * session bus. Keeping the display on is a coroutine that waits for the screen saver's reply and
 * stores the cookie it returns. Showing a file sends its request and returns, leaving a reply
 * handler to open the containing folder if the call fails. Both paths check the bus connection
 * first, and failures end in a debug log entry or a fallback, never an exception thrown from here.
 */
#include "app/platform/platform_linux.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include "core/completer.h"
#include "core/logging.h"

namespace tavik {

namespace {

// Each service name also serves as the interface name in the calls below.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// Start-up waits for the inhibit; a screen saver that does not answer must not hold it long.
constexpr int kInhibitTimeoutMs = 2000;

void openFolder(const QUrl& folder) {
    if (!QDesktopServices::openUrl(folder)) {
        qCDebug(lcApp).noquote() << "The folder" << folder.toDisplayString()
                                 << "could not be opened";
    }
}

}  // namespace

LinuxPlatformServices::LinuxPlatformServices(QDBusConnection bus) : m_bus(std::move(bus)) {}

QCoro::Task<void> LinuxPlatformServices::keepAwake() {
    // A cookie means an inhibit is already held, so a repeated call asks for no second one.
    if (m_inhibitCookie) {
        co_return;
    }
    if (!m_bus.isConnected()) {
        qCDebug(lcApp) << "No session bus: the display is not kept on";
        co_return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Tavik Et") << QStringLiteral("Showing a shooting session");

    Completer<QDBusMessage> answered;
    // A call that fails at once still reports through the event loop, after this connect.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kInhibitTimeoutMs));
    // The watcher has no parent and must delete itself. It uses deleteLater because this handler
    // runs inside the watcher's own signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         answered.complete(finished->reply());
                     });
    // The object may be destroyed while the coroutine waits, so the member is reached through this
    // guarded pointer afterwards, not through `this`.
    QPointer<LinuxPlatformServices> self(this);
    const QDBusMessage reply = co_await answered;

    // value(0) gives an invalid QVariant when the reply has no arguments, so the type test below
    // rejects an empty reply without indexing past the end. A timeout arrives as an error message
    // and is rejected by the same test.
    const QVariant cookie = reply.arguments().value(0);
    if (reply.type() != QDBusMessage::ReplyMessage || cookie.metaType().id() != QMetaType::UInt) {
        qCDebug(lcApp).noquote() << "The screen saver was not inhibited:" << reply.errorName()
                                 << reply.errorMessage();
        co_return;
    }
    if (self) {
        self->m_inhibitCookie = cookie.toUInt();
    }
}

QString LinuxPlatformServices::documentsFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void LinuxPlatformServices::showInFileManager(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) {
        openFolder(QUrl::fromLocalFile(path));
        return;
    }
    // The folder that contains the file: for "/home/u/x.log" this is "/home/u".
    const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
    if (!m_bus.isConnected()) {
        openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, kFileManagerPath, kFileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes URIs, not paths, so the name is percent-encoded: "a b.log" ends as
    // "a%20b.log".
    const QStringList items{
        QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)};
    call << items << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    // The handler runs after this method has returned, so it holds its own copy of the folder. It
    // does not touch the service object, so the fallback works even if that object is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (finished->isError()) {
                             qCDebug(lcApp).noquote()
                                 << "No file manager answered:" << finished->error().message();
                             openFolder(folder);
                         }
                     });
}

QString LinuxPlatformServices::systemText() const {
    // On Ubuntu this gives a text such as "OS: ubuntu Version: Ubuntu 22.04 LTS
    // (TargetPlatform.linux)".
    return formatSystemText(QSysInfo::productType(), QSysInfo::prettyProductName(),
                            QStringLiteral("linux"));
}

// The Windows source defines the same function, so a build must link only one of the two.
std::unique_ptr<PlatformServices> createPlatformServices() {
    return std::make_unique<LinuxPlatformServices>();
}

}  // namespace tavik
