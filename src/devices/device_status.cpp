/*
 * Gives the status and transport enums their text form for logs and messages. The prefixed forms
 * are built on the bare names, so a name is changed in one place only.
 */
#include "devices/device_status.h"

namespace tavik {

QString deviceStatusName(DeviceStatus status) {
    // Without a default label a compiler can warn when a new status has no name here.
    switch (status) {
        case DeviceStatus::disconnecting:
            return QStringLiteral("disconnecting");
        case DeviceStatus::disconnected:
            return QStringLiteral("disconnected");
        case DeviceStatus::connecting:
            return QStringLiteral("connecting");
        case DeviceStatus::connected:
            return QStringLiteral("connected");
        case DeviceStatus::initializing:
            return QStringLiteral("initializing");
        case DeviceStatus::connectedNotReady:
            return QStringLiteral("connectedNotReady");
        case DeviceStatus::ready:
            return QStringLiteral("ready");
        case DeviceStatus::error:
            return QStringLiteral("error");
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return QStringLiteral("unknown");
}

QString deviceStatusText(DeviceStatus status) {
    return QStringLiteral("DeviceStatus.") + deviceStatusName(status);
}

QString transportTypeName(TavikDeviceNetworkTransportType type) {
    // Anything but udp is named tcp, so a third transport type needs its own branch.
    return type == TavikDeviceNetworkTransportType::udp ? QStringLiteral("udp")
                                                        : QStringLiteral("tcp");
}

QString transportTypeText(TavikDeviceNetworkTransportType type) {
    return QStringLiteral("TavikDeviceNetworkTransportType.") + transportTypeName(type);
}

}  // namespace tavik
