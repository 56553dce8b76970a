#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <functional>

#include "core/service_registry.h"
#include "core/subscription.h"
#include "devices/device_connection_holder.h"
#include "ui/logo_tap_gesture.h"

namespace tavik {

class NotificationModel;

// The side bar: the logo's hidden log export, the device tab and what its tap opens.
//
// Built when the window is, so its first look at the connection state is what builds the
// connection holder and starts it watching the device manager.
class SideBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The side bar comes from the application object")

    Q_PROPERTY(bool deviceReady READ deviceReady NOTIFY deviceChanged)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY deviceChanged)
    // A device is being connected, initialised or looked up again after a loss.
    Q_PROPERTY(bool deviceConnecting READ deviceConnecting NOTIFY deviceChanged)
    // "Connected", "Initializing" or "Lookup"; empty without a device.
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceChanged)
    Q_PROPERTY(bool exportRunning READ exportRunning NOTIFY exportRunningChanged)

public:
    using Clock = std::function<qint64()>;
    // Writes the diagnostics log and answers its path; fails with the reason.
    using SaveLog = std::function<QCoro::Task<QString>()>;
    // Shows a saved file in the file manager.
    using ShowFile = std::function<void(const QString&)>;

    SideBarModel(ServiceRegistry& registry, NotificationModel& notifications, SaveLog saveLog,
                 ShowFile showFile, QObject* parent = nullptr);

    [[nodiscard]] bool deviceReady() const;
    [[nodiscard]] bool hasDevice() const;
    [[nodiscard]] bool deviceConnecting() const;
    [[nodiscard]] QString deviceStatus() const;
    [[nodiscard]] bool exportRunning() const { return m_exportRunning; }

    // Milliseconds of a monotonic clock; tests give their own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // A tap on the logo; the fifth quick one starts the log export.
    Q_INVOKABLE void tapLogo();
    // A tap on the device tab: with no device it starts the device search and answers
    // "search" (the search sheet opens); otherwise it answers "device" (the device sheet).
    Q_INVOKABLE QString tapDevice();
    // The device sheet hands over to the device search sheet: the search starts.
    Q_INVOKABLE void startDeviceSearch();
    // The device search sheet was closed, whichever way.
    Q_INVOKABLE void deviceSearchClosed();

    // The export of the diagnostics log with its notifications; does nothing while one runs.
    void exportLog();

Q_SIGNALS:
    void deviceChanged();
    void exportRunningChanged();
    // A log export has ended: the saved file's path, or empty after a failure.
    void exportFinished(const QString& path);

private:
    QCoro::Task<void> runExport();

    ServiceRegistry& m_registry;
    NotificationModel& m_notifications;
    SaveLog m_saveLog;
    ShowFile m_showFile;
    LogoTapGesture m_logo;
    Clock m_clock;
    DeviceConnectionState m_status;
    bool m_exportRunning = false;
    Subscription m_connection;
};

}  // namespace tavik
