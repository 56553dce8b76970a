#pragma once

// Records and small helpers shared by the device tests: searched-target and lane records
// pointing at simulators on loopback, and a recorder of a device's statuses.

#include <QHostAddress>
#include <QList>
#include <optional>

#include "core/observable_value.h"
#include "devices/device_status.h"
#include "discovery/device_info.h"

namespace tavik::test {

inline const QHostAddress kLoopback(QHostAddress::LocalHost);

inline IpDeviceInfo targetRecord(quint16 tcpPort, std::optional<int> udpPort = std::nullopt,
                                 const QString& serial = QStringLiteral("0011AABBCCDDEEFF")) {
    IpDeviceInfo info;
    info.vendor = 0x1224;
    info.product = kProductEt;
    info.hardwareVersion = 2;
    info.firmwareVersion = 7;
    info.serialNumber = serial;
    info.busy = false;
    info.host = kLoopback;
    info.port = tcpPort;
    info.clientIpAddr = kLoopback;
    info.laneNum = 4;
    info.udpPort = udpPort;
    info.canBlink = true;
    return info;
}

inline SecondaryEtDeviceInfo laneRecord(quint16 port, int lane,
                                        const QString& name = QStringLiteral("Range Server")) {
    return SecondaryEtDeviceInfo{Endpoint{kLoopback, port}, lane, name};
}

// Every status a device (or the manager) publishes, the replayed current one first.
class StatusRecorder {
public:
    explicit StatusRecorder(ObservableValue<DeviceStatus>& statuses)
        : m_subscription(statuses.observe([this](DeviceStatus s) { m_seen.append(s); })) {}

    [[nodiscard]] const QList<DeviceStatus>& seen() const { return m_seen; }
    [[nodiscard]] DeviceStatus last() const { return m_seen.last(); }
    [[nodiscard]] qsizetype count(DeviceStatus status) const { return m_seen.count(status); }
    void clear() { m_seen.clear(); }

private:
    QList<DeviceStatus> m_seen;
    Subscription m_subscription;
};

}  // namespace tavik::test

#include "discovery/discovery_source.h"

namespace tavik::test {

// A discovery source whose list the test sets by hand.
class FakeSource : public DiscoverySource {
public:
    FakeSource() : m_list(DeviceInfoList{}) {}
    ObservableValue<DeviceInfoList>& deviceList() override { return m_list; }
    void publish(DeviceInfoList list) { m_list.set(std::move(list)); }
    [[nodiscard]] bool observed() const { return m_list.hasObservers(); }

private:
    ObservableValue<DeviceInfoList> m_list;
};

}  // namespace tavik::test
