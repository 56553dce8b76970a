/*
 * Publishes one connection state computed from the device manager's current record and status, and
 * passes connect and disconnect requests on to the manager. The state follows the manager only
 * after a WatchConnection event; until then it stays NoDevice. The two requests meet in
 * m_disconnection: disconnectDevice puts a completer there before it asks the manager to
 * disconnect, and connectDevice waits for that completer before it connects.
 */
#include "devices/device_connection_holder.h"

#include <QPointer>

#include "core/overloaded.h"
#include "devices/device_manager.h"
#include "devices/disconnect_session_end.h"

namespace tavik {

DeviceConnectionState connectionStateOf(const std::optional<TavikDeviceInfo>& info,
                                        DeviceStatus status) {
    // The record decides first: without one, even a ready status gives NoDevice.
    if (!info) {
        return NoDevice{};
    }
    switch (status) {
        case DeviceStatus::connected:
        case DeviceStatus::initializing:
            return DeviceConnected{*info};
        case DeviceStatus::connectedNotReady:
            return DeviceConnectedNotReady{*info};
        case DeviceStatus::ready:
            return DeviceReady{*info};
        // Listed instead of a default, so that a compiler can warn when a new status has no case
        // here.
        case DeviceStatus::disconnecting:
        case DeviceStatus::disconnected:
        case DeviceStatus::error:
        case DeviceStatus::connecting:
            break;
    }
    return DeviceNotConnected{*info};
}

DeviceConnectionHolder::DeviceConnectionHolder(DeviceManager& devices,
                                               DisconnectSessionEnd& session)
    : StateHolder(QStringLiteral("DeviceConnectionHolder"), NoDevice{}),
      m_devices(devices),
      m_session(session) {}

QCoro::Task<void> DeviceConnectionHolder::handle(DeviceConnectionEvent event) {
    if (std::holds_alternative<WatchConnection>(event)) {
        followManager();
    } else if (auto* connect = std::get_if<ConnectDevice>(&event)) {
        co_await connectDevice(std::move(connect->info));
    } else {
        co_await disconnectDevice();
    }
}

void DeviceConnectionHolder::followManager() {
    // Both values replay at once, so the first state follows right here.
    m_infoWatch = m_devices.currentInfo().observe(
        [this](const std::optional<TavikDeviceInfo>&) { update(); });
    m_statusWatch = m_devices.status().observe([this](DeviceStatus) { update(); });
}

// Reads both values afresh instead of taking the one that changed. When DeviceManager::forget
// clears the record before it sets the status, the first call already gives NoDevice, whatever the
// old status was.
void DeviceConnectionHolder::update() {
    emitState(connectionStateOf(m_devices.currentInfo().value(), m_devices.status().value()));
}

QCoro::Task<void> DeviceConnectionHolder::connectDevice(TavikDeviceInfo info) {
    QPointer<DeviceConnectionHolder> self(this);
    if (m_disconnection) {
        // The local copy shares its outcome with the member and stays usable if the member is
        // reset or the holder is destroyed during the wait. Both outcomes let the connect go on,
        // so a failed disconnect does not block it.
        const Completer<bool> ended = *m_disconnection;
        co_await ended;
        if (!self) {
            co_return;
        }
        m_disconnection.reset();
    }
    co_await m_devices.connectToDevice(std::move(info));
}

QCoro::Task<void> DeviceConnectionHolder::disconnectDevice() {
    QPointer<DeviceConnectionHolder> self(this);
    // A disconnected lane leaves a fresh session on the same target, without a shooter.
    co_await m_session.endSessionForDisconnect();
    // The holder may be destroyed while the session ends; its members must not be touched after
    // that.
    if (!self) {
        co_return;
    }
    Completer<bool> ended;
    m_disconnection = ended;
    DeviceManager& devices = m_devices;
    try {
        co_await devices.disconnect();
    } catch (const std::exception&) {
        // Completing comes before the rethrow, or a connect waiting on this completer would never
        // resume. It is a local object, so this works even when the holder is gone.
        ended.complete(false);
        if (self) {
            self->m_disconnection.reset();
        }
        throw;
    }
    ended.complete(true);
    if (self) {
        m_disconnection.reset();
    }
}

QString DeviceConnectionHolder::describeEvent(const DeviceConnectionEvent& event) const {
    // There is no catch-all here or in describeState, so a new alternative does not compile until
    // it has its own text.
    return std::visit(
        Overloaded{
            [](const WatchConnection&) { return QStringLiteral("WatchConnection"); },
            [](const ConnectDevice& e) {
                return QStringLiteral("ConnectDevice(%1)").arg(nameOf(e.info));
            },
            [](const DisconnectDevice&) { return QStringLiteral("DisconnectDevice"); },
        },
        event);
}

QString DeviceConnectionHolder::describeState(const DeviceConnectionState& state) const {
    return std::visit(
        Overloaded{
            [](const NoDevice&) { return QStringLiteral("NoDevice"); },
            [](const DeviceNotConnected& s) {
                return QStringLiteral("DeviceNotConnected(%1)").arg(nameOf(s.info));
            },
            [](const DeviceConnected& s) {
                return QStringLiteral("DeviceConnected(%1)").arg(nameOf(s.info));
            },
            [](const DeviceConnectedNotReady& s) {
                return QStringLiteral("DeviceConnectedNotReady(%1)").arg(nameOf(s.info));
            },
            [](const DeviceReady& s) {
                return QStringLiteral("DeviceReady(%1)").arg(nameOf(s.info));
            },
        },
        state);
}

}  // namespace tavik
