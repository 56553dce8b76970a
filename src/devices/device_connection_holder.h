#pragma once

#include <optional>
#include <variant>

#include "core/completer.h"
#include "core/state_holder.h"
#include "core/subscription.h"
#include "devices/device_status.h"
#include "discovery/device_info.h"

namespace tavik {

class DeviceManager;
class DisconnectSessionEnd;

// The connection state the device tab and the device sheet show.
struct NoDevice {
    friend bool operator==(const NoDevice&, const NoDevice&) = default;
};
// A current record whose device is disconnecting, disconnected, in error or connecting.
struct DeviceNotConnected {
    TavikDeviceInfo info;
    friend bool operator==(const DeviceNotConnected&, const DeviceNotConnected&) = default;
};
// Connected or initialising.
struct DeviceConnected {
    TavikDeviceInfo info;
    friend bool operator==(const DeviceConnected&, const DeviceConnected&) = default;
};
// A lane registered with its server whose target is not connected to the server.
struct DeviceConnectedNotReady {
    TavikDeviceInfo info;
    friend bool operator==(const DeviceConnectedNotReady&,
                           const DeviceConnectedNotReady&) = default;
};
struct DeviceReady {
    TavikDeviceInfo info;
    friend bool operator==(const DeviceReady&, const DeviceReady&) = default;
};

using DeviceConnectionState = std::variant<NoDevice, DeviceNotConnected, DeviceConnected,
                                           DeviceConnectedNotReady, DeviceReady>;

// The state for a current record and its device's status.
[[nodiscard]] DeviceConnectionState connectionStateOf(const std::optional<TavikDeviceInfo>& info,
                                                      DeviceStatus status);

// Follow the device manager for the holder's whole life.
struct WatchConnection {
    friend bool operator==(const WatchConnection&, const WatchConnection&) = default;
};
struct ConnectDevice {
    TavikDeviceInfo info;
    friend bool operator==(const ConnectDevice&, const ConnectDevice&) = default;
};
struct DisconnectDevice {
    friend bool operator==(const DisconnectDevice&, const DisconnectDevice&) = default;
};

using DeviceConnectionEvent = std::variant<WatchConnection, ConnectDevice, DisconnectDevice>;

// Turns the device manager's current record and status into the connection state of the
// screens, and carries the user's connect and disconnect requests to the manager. A connect
// asked for right after a disconnect starts only once the old device is closed.
class DeviceConnectionHolder : public StateHolder<DeviceConnectionState, DeviceConnectionEvent> {
public:
    DeviceConnectionHolder(DeviceManager& devices, DisconnectSessionEnd& session);

protected:
    QCoro::Task<void> handle(DeviceConnectionEvent event) override;
    [[nodiscard]] QString describeEvent(const DeviceConnectionEvent& event) const override;
    [[nodiscard]] QString describeState(const DeviceConnectionState& state) const override;

private:
    void followManager();
    void update();
    QCoro::Task<void> connectDevice(TavikDeviceInfo info);
    QCoro::Task<void> disconnectDevice();

    DeviceManager& m_devices;
    DisconnectSessionEnd& m_session;
    Subscription m_infoWatch;
    Subscription m_statusWatch;
    // The disconnection in progress: completed (true or false) when it ends.
    std::optional<Completer<bool>> m_disconnection;
};

}  // namespace tavik
