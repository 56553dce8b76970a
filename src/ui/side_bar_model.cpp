/*
 * Turns the kind of the connection state into the device tab's properties, sends search requests
 * to the device list holder, and runs the log export as a coroutine. The watch set up in the
 * constructor writes m_status, from which the device properties are read. Logo taps go through the
 * gesture with a clock time and end in exportLog(), where m_exportRunning lets one export run at a
 * time.
 */
#include "ui/side_bar_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "core/logging.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "ui/devices/device_rules.h"
#include "ui/holder_providers.h"
#include "ui/notification_model.h"

namespace tavik {

SideBarModel::SideBarModel(ServiceRegistry& registry, NotificationModel& notifications,
                           SaveLog saveLog, ShowFile showFile, QObject* parent)
    : QObject(parent),
      m_registry(registry),
      m_notifications(notifications),
      m_saveLog(std::move(saveLog)),
      m_showFile(std::move(showFile)) {
    // The timer starts at the first call, so that call answers about 0. The shared pointer lets
    // the const lambda start it and gives copies of the function the same start.
    m_clock = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid()) {
            timer->start();
        }
        return timer->elapsed();
    };
    m_connection =
        provideDeviceConnectionHolder(registry).watch([this](const DeviceConnectionState& state) {
            // What the tab shows depends only on the kind of state.
            if (state.index() == m_status.index()) {
                return;
            }
            // A later state of the same kind is not stored, so m_status is good for its kind, not
            // for the details it carries.
            m_status = state;
            Q_EMIT deviceChanged();
        });
}

void SideBarModel::tapLogo() {
    if (m_logo.tap(m_clock())) {
        exportLog();
    }
}

QString SideBarModel::tapDevice() {
    if (!hasDevice()) {
        provideDeviceListHolder(m_registry).add(StartDeviceSearch{});
        return QStringLiteral("search");
    }
    return QStringLiteral("device");
}

bool SideBarModel::deviceReady() const {
    return std::holds_alternative<DeviceReady>(m_status);
}

bool SideBarModel::hasDevice() const {
    return !std::holds_alternative<NoDevice>(m_status);
}

bool SideBarModel::deviceConnecting() const {
    // DeviceConnected still counts as connecting; the tab is ready with DeviceReady alone.
    return std::holds_alternative<DeviceConnected>(m_status) ||
           std::holds_alternative<DeviceNotConnected>(m_status);
}

QString SideBarModel::deviceStatus() const {
    return connectionStatusText(m_status);
}

void SideBarModel::startDeviceSearch() {
    provideDeviceListHolder(m_registry).add(StartDeviceSearch{});
}

void SideBarModel::deviceSearchClosed() {
    provideDeviceListHolder(m_registry).add(StopDeviceSearch{});
}

void SideBarModel::exportLog() {
    if (m_exportRunning) {
        return;
    }
    // The task keeps itself alive; it reports its own failures.
    runExport();
}

QCoro::Task<void> SideBarModel::runExport() {
    // The side bar can be destroyed while the log is being written, so after the wait no member
    // may be touched before this pointer is checked.
    QPointer<SideBarModel> self(this);
    m_notifications.remove();
    m_notifications.show(QCoreApplication::translate("LogExport", "Saving to File..."));
    m_exportRunning = true;
    Q_EMIT exportRunningChanged();
    QString path;
    QString failure;
    try {
        path = co_await m_saveLog();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    // Cleared on success and failure alike, so a failed export can be started again.
    m_exportRunning = false;
    Q_EMIT exportRunningChanged();
    m_notifications.remove();
    if (failure.isEmpty()) {
        qCInfo(lcApp).noquote() << "Diagnostics log saved to" << path;
        // The button's action copies the function and the path rather than this, so it does not
        // depend on the side bar still being there.
        m_notifications.show(QCoreApplication::translate("LogExport", "File Saved As: ") + path,
                             QCoreApplication::translate("LogExport", "Show"),
                             [show = m_showFile, path] { show(path); });
    } else {
        qCWarning(lcApp).noquote() << "Diagnostics log not saved:" << failure;
        m_notifications.show(QCoreApplication::translate("LogExport", "Error") +
                             QStringLiteral(": ") + failure);
    }
    Q_EMIT exportFinished(failure.isEmpty() ? path : QString());
}

}  // namespace tavik
