#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/subscription.h"
#include "discovery/discovery_source.h"
#include "discovery/mdns_service_browser.h"

namespace tavik {

inline const QString kLaneServerServiceType = QStringLiteral("_tavik-server._tcp");

// The lane servers announced by multicast DNS, browsed only while observed.
class LaneServerDiscoverySource : public QObject, public DiscoverySource {
    Q_OBJECT
public:
    // The browser must outlive the source.
    LaneServerDiscoverySource(MdnsServiceBrowser& browser, QStringList serviceTypes,
                              QObject* parent = nullptr);
    ~LaneServerDiscoverySource() override;

    [[nodiscard]] ObservableValue<DeviceInfoList>& deviceList() override { return m_deviceList; }
    [[nodiscard]] int browseCount() const { return static_cast<int>(m_browsers.size()); }

    // How long starting one browse may take.
    static constexpr int kStartLimitMs = 5000;

private:
    struct Running {
        std::shared_ptr<MdnsBrowseHandle> handle;
        Subscription listener;
    };

    QCoro::Task<void> start();
    QCoro::Task<void> stop();
    void onServiceEvent(const MdnsServiceEvent& event);
    void publish();

    MdnsServiceBrowser& m_browser;
    const QStringList m_serviceTypes;
    std::vector<std::pair<QString, ServerDeviceInfo>> m_servers;
    std::vector<Running> m_browsers;
    ObservableValue<DeviceInfoList> m_deviceList;
    // Counts starts and stops, so that a start that finishes after a stop knows it is late.
    quint64 m_generation = 0;
    bool m_starting = false;
};

}  // namespace tavik
