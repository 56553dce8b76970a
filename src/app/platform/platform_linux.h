#pragma once

#include <QDBusConnection>
#include <QObject>
#include <optional>

#include "app/platform/platform_services.h"

namespace tavik {

// Linux and other free desktops. The display is kept on by the desktop's
// screen-saver inhibit and files are shown by its file manager, both over
// the session bus; without a session bus keep-awake does nothing and files
// are shown by opening their folder.
class LinuxPlatformServices : public QObject, public PlatformServices {
    Q_OBJECT

public:
    explicit LinuxPlatformServices(QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<void> keepAwake() override;
    [[nodiscard]] QString documentsFolder() const override;
    void showInFileManager(const QString& path) override;
    [[nodiscard]] QString systemText() const override;

    // The screen saver's cookie for the inhibit, kept until the program ends
    // (the inhibit ends with the bus connection).
    [[nodiscard]] std::optional<quint32> inhibitCookie() const { return m_inhibitCookie; }

private:
    QDBusConnection m_bus;
    std::optional<quint32> m_inhibitCookie;
};

}  // namespace tavik
