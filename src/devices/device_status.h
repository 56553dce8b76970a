#pragma once

#include <QString>

namespace tavik {

// The connection status of a device. The declared order matters: the device manager and the
// holders select by ranges of it.
enum class DeviceStatus {
    disconnecting,
    disconnected,
    connecting,
    connected,
    initializing,
    connectedNotReady,
    ready,
    error,
};

// The value name, e.g. "connectedNotReady".
[[nodiscard]] QString deviceStatusName(DeviceStatus status);
// "DeviceStatus." followed by the value name.
[[nodiscard]] QString deviceStatusText(DeviceStatus status);

// How a target is reached; only electronic targets can use udp.
enum class TavikDeviceNetworkTransportType { tcp, udp };

[[nodiscard]] QString transportTypeName(TavikDeviceNetworkTransportType type);
// "TavikDeviceNetworkTransportType." followed by the value name.
[[nodiscard]] QString transportTypeText(TavikDeviceNetworkTransportType type);

}  // namespace tavik
