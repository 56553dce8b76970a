#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/subscription.h"
#include "discovery/discovery_source.h"
#include "discovery/search_socket_set.h"

class QTimer;

namespace tavik {

struct UdpSearchConfig {
    SearchSocketSetConfig sockets;
    qint64 expiryMs = 10000;
    // An answer from another address or port replaces the listed one only once the listed
    // one has been silent this long: a target heard through two of our interfaces answers
    // from both in every pass, a target restarted with a new lease only from the new one.
    qint64 movedAfterMs = 2500;
    int expiryCheckIntervalMs = 1000;
    // Milliseconds since the epoch.
    std::function<qint64()> clock;
};

// The targets that answer the search, each dropped when it has not answered for
// the expiry time. The list is republished only when it changes.
class UdpSearchDiscoverySource : public QObject, public DiscoverySource {
    Q_OBJECT
public:
    explicit UdpSearchDiscoverySource(UdpSearchConfig config = {}, QObject* parent = nullptr);
    explicit UdpSearchDiscoverySource(QList<int> supportedProducts, QObject* parent = nullptr);
    ~UdpSearchDiscoverySource() override;

    [[nodiscard]] ObservableValue<DeviceInfoList>& deviceList() override { return m_deviceList; }
    [[nodiscard]] SearchSocketSet& socketSet() { return m_socketSet; }

private:
    struct Entry {
        QString serial;
        IpDeviceInfo info;
        qint64 lastAnswerMs = 0;
        // The last answer from the listed address and ports.
        qint64 endpointAnswerMs = 0;
    };

    void start();
    void stop();
    void onAnswer(const SearchAnswer& answer);
    void checkExpiry();
    void publish();
    [[nodiscard]] qint64 now() const;

    UdpSearchConfig m_config;
    SearchSocketSet m_socketSet;
    std::vector<Entry> m_entries;
    ObservableValue<DeviceInfoList> m_deviceList;
    Subscription m_answerSubscription;
    QTimer* m_expiryTimer = nullptr;
};

}  // namespace tavik
