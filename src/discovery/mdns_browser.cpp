/*
 * Browses for services over multicast DNS and reports them to the listeners of each browse as
 * found and lost events. A received packet updates the instances of each browse from its PTR, SRV
 * and TXT records and a host cache, shared by all browses, from its A records; evaluate() then
 * compares what can be resolved with what was last reported. A timer per browse repeats the PTR
 * question at growing intervals, while one shared maintenance timer expires records and asks again
 * for ageing ones. The first startBrowse() sets up the shared parts, and stopping the last browse
 * drops them together with the host cache.
 */
#include "discovery/mdns_browser.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>
#include <algorithm>

#include "core/event_stream.h"
#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

namespace {

const QString kLocalDomain = QStringLiteral("local");

// Completes a type with the local domain: "_tavik-server._tcp" becomes the labels _tavik-server,
// _tcp and local, while a type already ending in "local", in whatever case, stays as it is.
// compare() gives 0 for equal strings, so a non-zero result means the domain is missing.
DnsName serviceTypeName(const QString& serviceType) {
    DnsName name = DnsName::fromDotted(serviceType);
    if (name.labels.isEmpty() || name.labels.last().compare(kLocalDomain, Qt::CaseInsensitive)) {
        name.labels.append(kLocalDomain);
    }
    return name;
}

// The name must be strictly longer, as one equal to the suffix has no label left to name an
// instance. Example: "Lane 1" in front of a three-label type makes four labels, and mid(4 - 3)
// yields the last three for the comparison.
bool endsWith(const DnsName& name, const DnsName& suffix) {
    if (name.labels.size() <= suffix.labels.size()) {
        return false;
    }
    DnsName tail{name.labels.mid(name.labels.size() - suffix.labels.size())};
    return tail == suffix;
}

}  // namespace

// State of one browse, shared between m_browses and whoever holds the handle. It can therefore
// outlive its entry in m_browses, and even the browser itself.
class MdnsBrowser::Browse : public MdnsBrowseHandle {
public:
    Browse(QString type, DnsName typeName)
        : m_type(std::move(type)), typeName(std::move(typeName)) {}

    [[nodiscard]] QString serviceType() const override { return m_type; }
    [[nodiscard]] Subscription addListener(
        std::function<void(const MdnsServiceEvent&)> listener) override {
        return events.listen(std::move(listener));
    }

    const QString m_type;
    const DnsName typeName;
    EventStream<MdnsServiceEvent> events;
    // Instances by the key of their full name, in the order first seen.
    std::vector<std::pair<QString, Instance>> instances;
    // Child of the browser, not of this object; null again once the browse is stopped.
    QTimer* queryTimer = nullptr;
    // The delay the next scheduling will use, not the one now running.
    qint64 queryIntervalMs = 0;
    // Cleared on stop and when the browser is destroyed. Loops that call listeners test it, since
    // a listener can stop a browse in the middle of them.
    bool active = true;

    // The result points into the vector, so adding or erasing an instance can invalidate it; look
    // the key up again after such a change.
    Instance* find(const QString& key) {
        for (auto& [k, instance] : instances) {
            if (k == key) {
                return &instance;
            }
        }
        return nullptr;
    }
};

QList<QNetworkInterface> hostMulticastInterfaces() {
    QList<QNetworkInterface> result;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) ||
            !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::CanMulticast)) {
            continue;
        }
        const auto entries = iface.addressEntries();
        const bool hasIpv4 = std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        // An interface without an IPv4 address is of no use here: the socket is bound to IPv4, and
        // only A records are read for host addresses.
        if (hasIpv4) {
            result.append(iface);
        }
    }
    return result;
}

bool MdnsBrowser::Tracked::dueForRefresh(qint64 now) const {
    // Ask again at 80, 85, 90 and 95 per cent of the lifetime.
    if (refreshStage >= 4 || ttlMs <= 0) {
        return false;
    }
    // For a lifetime of 120 s, stage 0 gives 120000 * 80 / 100 = 96000 ms and stage 3 gives 114000
    // ms. The caller raises the stage when it asks; a newly received record starts again at stage
    // 0.
    return now >= receivedAt + ttlMs * (80 + 5 * refreshStage) / 100;
}

MdnsBrowser::MdnsBrowser(MdnsBrowserConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {
    m_clock.start();
}

MdnsBrowser::~MdnsBrowser() {
    // Callers may still hold these handles, so they are marked as stopped.
    for (auto& browse : m_browses) {
        browse->active = false;
    }
    closeSocket();
}

QCoro::Task<std::shared_ptr<MdnsBrowseHandle>> MdnsBrowser::startBrowse(QString serviceType) {
    const DnsName typeName = serviceTypeName(serviceType);
    // A type and a protocol are needed besides the domain: "_tavik-server._tcp" has three labels
    // once "local" is added, while "_tavik-server" has two and is refused. The exception reaches
    // the caller when the task is awaited.
    if (typeName.labels.size() < 3 || !typeName.labels[0].startsWith(u'_')) {
        throw ArgumentError(QStringLiteral("Invalid service type: \"%1\"").arg(serviceType));
    }
    // The first browse opens the socket for all. openSocket() may throw, and as nothing is
    // registered yet, a failed start leaves no browse or timer behind.
    if (!m_config.sendOverride && !m_socket) {
        openSocket();
    }
    auto browse = std::make_shared<Browse>(serviceType, typeName);
    browse->queryTimer = new QTimer(this);
    browse->queryTimer->setSingleShot(true);
    // Held weakly, so that the connection does not keep a stopped browse alive; a timeout after
    // the stop finds it gone or inactive and sends nothing.
    std::weak_ptr<Browse> weak = browse;
    connect(browse->queryTimer, &QTimer::timeout, this, [this, weak] {
        if (auto b = weak.lock(); b && b->active) {
            sendBrowseQuery(*b);
        }
    });
    // Registered before the first query goes out, because processDatagram() drops packets while
    // m_browses is empty.
    m_browses.push_back(browse);
    if (!m_maintenance) {
        m_maintenance = new QTimer(this);
        m_maintenance->setInterval(m_config.maintenanceIntervalMs);
        connect(m_maintenance, &QTimer::timeout, this, &MdnsBrowser::maintain);
        m_maintenance->start();
    }
    // Has to be set before sendBrowseQuery(), which arms the timer with it: the initial 0 would
    // stay 0 when doubled and fire without pause.
    browse->queryIntervalMs = m_config.firstQueryIntervalMs;
    sendBrowseQuery(*browse);
    co_return browse;
}

QCoro::Task<void> MdnsBrowser::stopBrowse(std::shared_ptr<MdnsBrowseHandle> handle) {
    auto it = std::find_if(m_browses.begin(), m_browses.end(),
                           [&handle](const auto& b) { return b.get() == handle.get(); });
    // A null handle, or one stopped before, matches nothing and is ignored, so stopping twice does
    // no harm.
    if (it == m_browses.end()) {
        co_return;
    }
    auto browse = *it;
    m_browses.erase(it);
    browse->active = false;
    if (browse->queryTimer) {
        browse->queryTimer->stop();
        browse->queryTimer->deleteLater();
        browse->queryTimer = nullptr;
    }
    if (m_browses.empty()) {
        // A listener can stop the last browse from within maintain(), that is, during this timer's
        // own timeout signal. Hence deleteLater() and not delete.
        if (m_maintenance) {
            m_maintenance->stop();
            m_maintenance->deleteLater();
            m_maintenance = nullptr;
        }
        // The cache serves all browses, so it is dropped only with the last one.
        m_hosts.clear();
        closeSocket();
    }
    co_return;
}

void MdnsBrowser::openSocket() {
    m_interfaces.clear();
    m_interfaceIndexes.clear();
    auto* socket = new QUdpSocket(this);
    // Shared, because another multicast-DNS program on this host may already hold the port.
    if (!socket->bind(QHostAddress::AnyIPv4, m_config.port,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        const QString error = socket->errorString();
        delete socket;
        throw ConnectionFailure(QStringLiteral("Cannot bind the multicast-DNS port %1: %2")
                                    .arg(m_config.port)
                                    .arg(error));
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
    // An interface that cannot be joined is passed over; only when none is left does opening fail.
    // The joined ones are kept twice: as interfaces for send(), and as indexes for filtering in
    // readDatagrams().
    for (const QNetworkInterface& iface : m_config.interfaces()) {
        if (socket->joinMulticastGroup(m_config.group, iface)) {
            m_interfaces.append(iface);
            m_interfaceIndexes.append(iface.index());
        } else {
            qCDebug(lcDiscovery).noquote()
                << QStringLiteral("mDNS: cannot join %1 on %2: %3")
                       .arg(m_config.group.toString(), iface.name(), socket->errorString());
        }
    }
    if (m_interfaces.isEmpty()) {
        delete socket;
        throw ConnectionFailure(QStringLiteral("No interface to browse multicast DNS on"));
    }
    // Assigned only after every step has succeeded, so after an exception m_socket is still null
    // and the next startBrowse() tries again.
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &MdnsBrowser::readDatagrams);
}

void MdnsBrowser::closeSocket() {
    if (!m_socket) {
        return;
    }
    // Disconnected first, so that no further signal reaches readDatagrams(). Deletion is deferred
    // because a listener called from that very slot may have led here.
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->close();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void MdnsBrowser::readDatagrams() {
    // A listener reached through processDatagram() may stop the last browse, which closes the
    // socket and sets m_socket to null. The loop therefore keeps its own guarded pointer; a closed
    // socket reports no pending datagrams, which ends it.
    QPointer<QUdpSocket> socket = m_socket;
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        // Only answers from responders, and only from the interfaces we were given.
        if (datagram.senderPort() != m_config.port) {
            continue;
        }
        const uint index = datagram.interfaceIndex();
        // Index 0 means the receiving interface is not known; such a packet is let through.
        if (index != 0 && !m_interfaceIndexes.contains(static_cast<int>(index))) {
            continue;
        }
        processDatagram(datagram.data());
    }
}

void MdnsBrowser::send(const DnsMessage& query) {
    const QByteArray bytes = encodeDnsMessage(query);
    if (m_config.sendOverride) {
        m_config.sendOverride(bytes);
        return;
    }
    if (!m_socket) {
        return;
    }
    // A multicast datagram leaves through one interface, so the same bytes are written once for
    // each joined one. A failure on one does not keep the query from the others.
    for (const QNetworkInterface& iface : std::as_const(m_interfaces)) {
        m_socket->setMulticastInterface(iface);
        if (m_socket->writeDatagram(bytes, m_config.group, m_config.port) < 0) {
            qCDebug(lcDiscovery).noquote() << QStringLiteral("mDNS: query via %1 failed: %2")
                                                  .arg(iface.name(), m_socket->errorString());
        }
    }
}

void MdnsBrowser::sendBrowseQuery(Browse& browse) {
    DnsMessage query;
    query.questions.append(DnsQuestion{browse.typeName, dns::kTypePtr, dns::kClassIn, false});
    // Known answers that still have more than half their lifetime need no repeat.
    const qint64 time = now();
    for (const auto& [key, instance] : browse.instances) {
        // Example with a lifetime of 120 s: 50 s after receipt 70 s are left, more than 60, so the
        // instance is listed as known, with a ttl of 70, and responders can keep quiet about it.
        // After 65 s only 55 are left; the instance is omitted, so that an answer renews it.
        const qint64 left = instance.ptr.receivedAt + instance.ptr.ttlMs - time;
        if (left > instance.ptr.ttlMs / 2) {
            query.answers.append(DnsRecord{browse.typeName, dns::kTypePtr, dns::kClassIn, false,
                                           static_cast<quint32>(left / 1000), instance.fullName});
        }
    }
    send(query);
    scheduleBrowseQuery(browse);
}

// Arms the timer with the current interval and doubles it for the next time. With a first interval
// of 1 s and a maximum of 60 s, the gaps are 1, 2, 4, 8, 16, 32 and from then on 60 s. A stopped
// browse has no timer and is not armed again.
void MdnsBrowser::scheduleBrowseQuery(Browse& browse) {
    if (!browse.queryTimer) {
        return;
    }
    browse.queryTimer->start(static_cast<int>(browse.queryIntervalMs));
    browse.queryIntervalMs = std::min(browse.queryIntervalMs * 2, m_config.maxQueryIntervalMs);
}

// Works in passes, because a packet may carry its records in any order: SRV and TXT are taken only
// for an instance known from a PTR, and an address only for a host that some SRV names. Found
// events wait for the final pass, so a packet that carries everything leads to one event with
// complete data.
void MdnsBrowser::processDatagram(const QByteArray& datagram) {
    const auto message = parseDnsMessage(datagram);
    if (!message || !message->isResponse() || m_browses.empty()) {
        return;
    }
    const QList<DnsRecord> records = message->allRecords();
    const qint64 time = now();
    const auto tracked = [time](const DnsRecord& r) {
        // The 0 restarts the refresh stages. The cast comes before the multiplication, as a ttl
        // above 4294967 s would overflow 32 bits in milliseconds.
        return Tracked{time, static_cast<qint64>(r.ttl) * 1000, 0};
    };
    // Keep the browses alive while listeners run.
    const auto browses = m_browses;
    for (const auto& browse : browses) {
        // Instances first, then what they point at, then the hosts' addresses.
        for (const DnsRecord& r : records) {
            const auto* target = std::get_if<DnsName>(&r.data);
            if (r.type != dns::kTypePtr || !target || !(r.name == browse->typeName) ||
                !endsWith(*target, browse->typeName)) {
                continue;
            }
            const QString key = target->key();
            Instance* instance = browse->find(key);
            // A ttl of 0 is a goodbye. The loss is reported before the entry is erased, since
            // reportLost() reads the instance.
            if (r.ttl == 0) {
                if (instance) {
                    reportLost(*browse, *instance);
                    std::erase_if(browse->instances,
                                  [&key](const auto& e) { return e.first == key; });
                }
                continue;
            }
            if (!instance) {
                browse->instances.emplace_back(key, Instance{});
                // Taken from the vector again, as emplace_back() may have moved its elements.
                instance = &browse->instances.back().second;
                instance->fullName = *target;
            }
            instance->ptr = tracked(r);
        }
        for (const DnsRecord& r : records) {
            if (r.type != dns::kTypeSrv && r.type != dns::kTypeTxt) {
                continue;
            }
            Instance* instance = browse->find(r.name.key());
            if (!instance) {
                continue;
            }
            // A goodbye here clears only the one record; the instance itself stays known through
            // its PTR. evaluate() will report it lost without an SRV, but not for want of a TXT.
            if (const auto* srv = std::get_if<DnsSrv>(&r.data)) {
                instance->srv = r.ttl == 0 ? std::nullopt : std::optional<DnsSrv>(*srv);
                instance->srvTracked = tracked(r);
            } else if (const auto* txt = std::get_if<DnsTxt>(&r.data)) {
                instance->txt = r.ttl == 0 ? std::nullopt : std::optional<DnsTxt>(*txt);
                instance->txtTracked = tracked(r);
            }
        }
    }
    // Addresses only of hosts that some instance points at. A goodbye of an address counts
    // also when the same packet's goodbye took the instance: else the address stays cached and
    // comes first when the host announces itself again at another address.
    for (const DnsRecord& r : records) {
        const auto* address = std::get_if<QHostAddress>(&r.data);
        if (r.type != dns::kTypeA || !address) {
            continue;
        }
        const QString hostKey = r.name.key();
        const auto sameAddress = [address](const HostAddress& h) { return h.address == *address; };
        if (r.ttl == 0) {
            if (auto cached = m_hosts.find(hostKey); cached != m_hosts.end()) {
                std::erase_if(cached->second, sameAddress);
            }
            continue;
        }
        // Without this test the cache would also fill with hosts that offer none of the browsed
        // services.
        bool wanted = false;
        for (const auto& browse : browses) {
            for (const auto& [key, instance] : browse->instances) {
                wanted = wanted || (instance.srv && instance.srv->target.key() == hostKey);
            }
        }
        if (!wanted) {
            continue;
        }
        auto& list = m_hosts[hostKey];
        auto it = std::find_if(list.begin(), list.end(), sameAddress);
        // A cached address has its lifetime renewed in place and so keeps its position. Example of
        // a flush: X was cached 20 s ago, and one packet now brings Y and Z. Y removes X; Z then
        // finds Y 0 ms old and leaves it, so both new addresses remain.
        if (it != list.end()) {
            it->tracked = tracked(r);
        } else if (r.cacheFlush) {
            // A unique record: the announced set replaces what was cached more than
            // a second ago.
            std::erase_if(
                list, [time](const HostAddress& h) { return time - h.tracked.receivedAt > 1000; });
            list.push_back(HostAddress{*address, tracked(r)});
        } else {
            list.push_back(HostAddress{*address, tracked(r)});
        }
    }
    for (const auto& browse : browses) {
        // A listener of a browse handled earlier in this loop may have stopped this one.
        if (browse->active) {
            evaluate(*browse, true);
        }
    }
}

QList<QHostAddress> MdnsBrowser::addressesOf(const DnsName& host) const {
    QList<QHostAddress> result;
    if (auto it = m_hosts.find(host.key()); it != m_hosts.end()) {
        for (const HostAddress& h : it->second) {
            result.append(h.address);
        }
    }
    return result;
}

std::optional<MdnsServiceInfo> MdnsBrowser::resolved(const Browse& browse,
                                                     const Instance& instance) const {
    // An SRV and at least one address are required. The TXT is optional and given as an empty list
    // while it is missing.
    if (!instance.srv || instance.fullName.labels.isEmpty()) {
        return std::nullopt;
    }
    const QList<QHostAddress> addresses = addressesOf(instance.srv->target);
    if (addresses.isEmpty()) {
        return std::nullopt;
    }
    MdnsServiceInfo info;
    // The first label alone names the instance; the remaining labels are the service type and
    // domain.
    info.name = instance.fullName.labels.first();
    info.type = browse.serviceType();
    info.host = instance.srv->target.toString();
    info.port = instance.srv->port;
    info.txt = instance.txt ? instance.txt->strings : QList<QByteArray>{};
    info.addresses = addresses;
    return info;
}

// Tells listeners only about the loss of an instance they were told of. The event carries the info
// last reported, because the records behind it may be gone by now, and the flag is cleared before
// listeners run, so the same loss is not reported twice.
void MdnsBrowser::reportLost(Browse& browse, Instance& instance) {
    if (!instance.reported) {
        return;
    }
    instance.reported = false;
    MdnsServiceEvent event{MdnsServiceEvent::Kind::lost, instance.lastReported};
    browse.events.emit(event);
}

// Brings listeners into line with the cached records: found for an instance newly resolved or
// changed, lost for one that no longer resolves, and no event otherwise. What unresolved instances
// lack is gathered into a single query.
void MdnsBrowser::evaluate(Browse& browse, bool allowResolveQuery) {
    const qint64 time = now();
    DnsMessage query;
    // Work on keys: a listener may stop the browse while we report.
    std::vector<QString> keys;
    for (const auto& [key, instance] : browse.instances) {
        keys.push_back(key);
    }
    for (const QString& key : keys) {
        Instance* instance = browse.find(key);
        if (!instance || !browse.active) {
            continue;
        }
        const auto info = resolved(browse, *instance);
        if (info) {
            // Resolved, so the back-off starts from the first interval should the instance need
            // asking for again.
            instance->resolveIntervalMs = 0;
            // Responders repeat their announcements; comparing with the last report keeps
            // unchanged ones from becoming events.
            if (!instance->reported || !(instance->lastReported == *info)) {
                instance->reported = true;
                instance->lastReported = *info;
                browse.events.emit(MdnsServiceEvent{MdnsServiceEvent::Kind::found, *info});
            }
            continue;
        }
        reportLost(browse, *instance);
        if (!allowResolveQuery || time < instance->nextResolveAt) {
            continue;
        }
        // Ask for what is missing, backing off while nobody answers.
        if (!instance->srv) {
            query.questions.append(DnsQuestion{instance->fullName, dns::kTypeSrv});
        }
        if (!instance->txt) {
            query.questions.append(DnsQuestion{instance->fullName, dns::kTypeTxt});
        }
        // The host is known only from the SRV, so its address can be asked for no earlier than
        // that; resolving an instance may take two rounds.
        if (instance->srv) {
            query.questions.append(DnsQuestion{instance->srv->target, dns::kTypeA});
        }
        // With a first interval of 1000 ms, an instance asked for at time t is asked for again at
        // t + 1000, t + 3000 and t + 7000 at the earliest.
        instance->resolveIntervalMs =
            instance->resolveIntervalMs == 0
                ? m_config.firstQueryIntervalMs
                : std::min(instance->resolveIntervalMs * 2, m_config.maxQueryIntervalMs);
        instance->nextResolveAt = time + instance->resolveIntervalMs;
    }
    // A listener may have stopped the browse during the reports above; then nothing more is sent
    // for it.
    if (!query.questions.isEmpty() && browse.active) {
        send(query);
    }
}

// Ages the cached records. An expired PTR takes its whole instance with it, while an expired SRV
// or TXT clears only itself. Questions for records close to expiry are gathered from all browses
// into one query.
void MdnsBrowser::maintain() {
    const qint64 time = now();
    const auto browses = m_browses;
    DnsMessage refresh;
    for (const auto& browse : browses) {
        if (!browse->active) {
            continue;
        }
        // Collected here and erased after the loop, as erasing inside it would invalidate the
        // iteration.
        std::vector<QString> expired;
        for (auto& [key, instance] : browse->instances) {
            if (instance.ptr.expired(time)) {
                expired.push_back(key);
                continue;
            }
            if (instance.srv && instance.srvTracked.expired(time)) {
                instance.srv.reset();
            }
            if (instance.txt && instance.txtTracked.expired(time)) {
                instance.txt.reset();
            }
            if (instance.ptr.dueForRefresh(time)) {
                // Raised together with asking, so that one threshold does not lead to a question
                // on every run of the timer.
                ++instance.ptr.refreshStage;
                refresh.questions.append(DnsQuestion{browse->typeName, dns::kTypePtr});
            }
            if (instance.srv && instance.srvTracked.dueForRefresh(time)) {
                ++instance.srvTracked.refreshStage;
                refresh.questions.append(DnsQuestion{instance.fullName, dns::kTypeSrv});
            }
        }
        for (const QString& key : expired) {
            if (Instance* instance = browse->find(key)) {
                reportLost(*browse, *instance);
            }
            std::erase_if(browse->instances, [&key](const auto& e) { return e.first == key; });
        }
    }
    for (auto& [hostKey, list] : m_hosts) {
        std::erase_if(list, [time](const HostAddress& h) { return h.tracked.expired(time); });
        for (HostAddress& h : list) {
            if (h.tracked.dueForRefresh(time)) {
                ++h.tracked.refreshStage;
                // The cache key is case-folded, so the name to ask for comes from an SRV that
                // points at this host. If there is none, no question is asked and the address is
                // left to expire.
                DnsName host;
                for (const auto& browse : browses) {
                    for (const auto& [key, instance] : browse->instances) {
                        if (instance.srv && instance.srv->target.key() == hostKey) {
                            host = instance.srv->target;
                        }
                    }
                }
                if (!host.isEmpty()) {
                    refresh.questions.append(DnsQuestion{host, dns::kTypeA});
                }
            }
        }
    }
    // Also removes hosts whose last address was taken by a goodbye in processDatagram().
    std::erase_if(m_hosts, [](const auto& entry) { return entry.second.empty(); });
    // Drop repeated questions before sending.
    QList<DnsQuestion> unique;
    // Two instances of one type falling due together add the same PTR question twice, and two
    // addresses of one host the same A question.
    for (const DnsQuestion& q : std::as_const(refresh.questions)) {
        if (!unique.contains(q)) {
            unique.append(q);
        }
    }
    refresh.questions = unique;
    // The losses reported above may have led a listener to stop the last browse.
    if (!refresh.questions.isEmpty() && !m_browses.empty()) {
        send(refresh);
    }
    // Comes last, so that SRV records and addresses expired above turn into lost events in the
    // same run. It also gives unresolved instances their next try once their back-off has passed.
    for (const auto& browse : browses) {
        if (browse->active) {
            evaluate(*browse, true);
        }
    }
}

}  // namespace tavik
