#pragma once

// Devices that no network search finds, merged into the window's device list.

#include <QHostAddress>

#include "core/observable_value.h"
#include "devices/device_fixtures.h"
#include "discovery/discovery_source.h"

namespace uitest {

class MadeUpDevices : public tavik::DiscoverySource {
public:
    tavik::ObservableValue<tavik::DeviceInfoList>& deviceList() override { return m_list; }
    void set(tavik::DeviceInfoList list) { m_list.set(std::move(list)); }

private:
    tavik::ObservableValue<tavik::DeviceInfoList> m_list;
};

inline tavik::ServerDeviceInfo madeUpServer(const QString& name, quint16 port = 4000,
                                            const QString& address = QStringLiteral("127.0.0.1")) {
    return tavik::ServerDeviceInfo{name, tavik::Endpoint{QHostAddress(address), port}};
}

inline tavik::IpDeviceInfo madeUpTarget(const QString& serial, std::optional<int> lane,
                                        bool busy = false, bool canBlink = false) {
    tavik::IpDeviceInfo info = tavik::test::targetRecord(5000, std::nullopt, serial);
    info.laneNum = lane;
    info.busy = busy;
    info.canBlink = canBlink;
    return info;
}

// What a small range might show: a lane server and targets on lanes 1 to 3, one in use, one
// that can blink, and one that was never given a lane.
inline tavik::DeviceInfoList sampleDeviceList() {
    return {madeUpServer(QStringLiteral("Range"), 4000, QStringLiteral("192.168.10.2")),
            madeUpTarget(QStringLiteral("0011AABBCCDD0003"), 3, true, true),
            madeUpTarget(QStringLiteral("0011AABBCCDD0001"), 1, false, true),
            madeUpTarget(QStringLiteral("0011AABBCCDD0002"), 2),
            madeUpTarget(QStringLiteral("0011AABBCCDD0009"), std::nullopt)};
}

}  // namespace uitest
