#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "discovery/dns_message.h"
#include "discovery/mdns_service_browser.h"

class QTimer;
class QUdpSocket;

namespace tavik {

// The host's interfaces that can carry multicast DNS: up, multicast-capable, not
// loopback, with an IPv4 address.
[[nodiscard]] QList<QNetworkInterface> hostMulticastInterfaces();

struct MdnsBrowserConfig {
    std::function<QList<QNetworkInterface>()> interfaces = hostMulticastInterfaces;
    QHostAddress group{QStringLiteral("224.0.0.251")};
    quint16 port = 5353;
    // When set, queries go here instead of the network and no socket is opened;
    // received packets are then handed in through processDatagram().
    std::function<void(const QByteArray&)> sendOverride;
    // Browse re-query back-off: first interval, doubled after each query, capped.
    qint64 firstQueryIntervalMs = 1000;
    qint64 maxQueryIntervalMs = 60LL * 60 * 1000;
    int maintenanceIntervalMs = 1000;
};

// A multicast-DNS service browser of our own on Qt UDP sockets. It listens on the
// multicast-DNS port with address reuse (so a system responder can keep running
// beside it), joins the multicast-DNS group on each interface it is given,
// browses service types with PTR queries re-sent with the usual back-off,
// resolves each instance (SRV, TXT, A; asking for what is missing), and reports an
// instance found once host, port and an IPv4 address are known, and lost on a
// goodbye or when its records expire.
class MdnsBrowser : public QObject, public MdnsServiceBrowser {
    Q_OBJECT
public:
    explicit MdnsBrowser(MdnsBrowserConfig config = {}, QObject* parent = nullptr);
    ~MdnsBrowser() override;

    [[nodiscard]] QCoro::Task<std::shared_ptr<MdnsBrowseHandle>> startBrowse(
        QString serviceType) override;
    [[nodiscard]] QCoro::Task<void> stopBrowse(std::shared_ptr<MdnsBrowseHandle> handle) override;

    // Handles one received datagram (from the sockets, or from a test in override mode).
    void processDatagram(const QByteArray& datagram);
    [[nodiscard]] bool isListening() const { return m_socket != nullptr; }

private:
    class Browse;
    struct Tracked {
        qint64 receivedAt = 0;
        qint64 ttlMs = 0;
        int refreshStage = 0;
        [[nodiscard]] bool expired(qint64 now) const { return now >= receivedAt + ttlMs; }
        [[nodiscard]] bool dueForRefresh(qint64 now) const;
    };
    struct Instance {
        DnsName fullName;
        Tracked ptr;
        std::optional<DnsSrv> srv;
        Tracked srvTracked;
        std::optional<DnsTxt> txt;
        Tracked txtTracked;
        bool reported = false;
        MdnsServiceInfo lastReported;
        qint64 nextResolveAt = 0;
        qint64 resolveIntervalMs = 0;
    };
    struct HostAddress {
        QHostAddress address;
        Tracked tracked;
    };

    void openSocket();
    void closeSocket();
    void readDatagrams();
    void send(const DnsMessage& query);
    void sendBrowseQuery(Browse& browse);
    void scheduleBrowseQuery(Browse& browse);
    void maintain();
    void evaluate(Browse& browse, bool allowResolveQuery);
    [[nodiscard]] std::optional<MdnsServiceInfo> resolved(const Browse& browse,
                                                          const Instance& instance) const;
    [[nodiscard]] QList<QHostAddress> addressesOf(const DnsName& host) const;
    void reportLost(Browse& browse, Instance& instance);
    [[nodiscard]] qint64 now() const { return m_clock.elapsed(); }

    MdnsBrowserConfig m_config;
    QElapsedTimer m_clock;
    QUdpSocket* m_socket = nullptr;
    QList<int> m_interfaceIndexes;
    QList<QNetworkInterface> m_interfaces;
    QTimer* m_maintenance = nullptr;
    std::vector<std::shared_ptr<Browse>> m_browses;
    // IPv4 addresses by host-name key, for the hosts our instances point at.
    std::map<QString, std::vector<HostAddress>> m_hosts;
};

}  // namespace tavik
