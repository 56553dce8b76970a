/*
 * Announces one service over multicast DNS and answers queries about it. Records are built afresh
 * from m_announcement each time they are needed. start() binds a socket, joins the group,
 * announces and schedules one repeat; from then on readyRead drives readQueries(), which hands
 * parsed queries to answer(). stop() sends the same records with a zero lifetime and lets the
 * socket go. m_socket is set only while the announcer runs, and the sending code uses it without a
 * check.
 */
#include "simulator/mdns_announcer.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

namespace tavik::sim {

namespace {

const QHostAddress kGroup(QStringLiteral("224.0.0.251"));

}  // namespace

MdnsAnnouncer::MdnsAnnouncer(MdnsAnnouncement announcement, QObject* parent)
    : QObject(parent), m_announcement(std::move(announcement)) {}

// The goodbye is sent here as well, while the socket still exists; QObject deletes its children
// only after this body.
MdnsAnnouncer::~MdnsAnnouncer() {
    stop();
}

DnsName MdnsAnnouncer::typeName() const {
    return DnsName::fromDotted(m_announcement.serviceType + QStringLiteral(".local"));
}

// The instance name goes in as one label instead of through fromDotted, so a dot inside it, as in
// "Lane 1.2", does not split it.
DnsName MdnsAnnouncer::instanceName() const {
    DnsName name = typeName();
    name.labels.prepend(m_announcement.instanceName);
    return name;
}

DnsName MdnsAnnouncer::hostName() const {
    return DnsName::fromDotted(m_announcement.hostName + QStringLiteral(".local"));
}

// A scale of 1 keeps the configured lifetimes and 0 turns the records into a goodbye. answer()
// picks them by position (0 PTR, 1 SRV, 2 TXT), so this order must stay.
QList<DnsRecord> MdnsAnnouncer::serviceRecords(quint32 ttlScale) const {
    const quint32 serviceTtl = m_announcement.serviceTtl * ttlScale;
    const quint32 hostTtl = m_announcement.hostTtl * ttlScale;
    return {
        DnsRecord{typeName(), dns::kTypePtr, dns::kClassIn, false, serviceTtl, instanceName()},
        DnsRecord{instanceName(), dns::kTypeSrv, dns::kClassIn, true, hostTtl,
                  DnsSrv{0, 0, m_announcement.port, hostName()}},
        DnsRecord{instanceName(), dns::kTypeTxt, dns::kClassIn, true, serviceTtl,
                  DnsTxt{m_announcement.txt}},
    };
}

// An interface with two IPv4 addresses yields two records; with no IPv4 address at all the list is
// empty and a query for the host name goes unanswered.
QList<DnsRecord> MdnsAnnouncer::addressRecords(quint32 ttlScale) const {
    QList<DnsRecord> records;
    for (const QNetworkInterface& iface : m_announcement.interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                records.append(DnsRecord{hostName(), dns::kTypeA, dns::kClassIn, true,
                                         m_announcement.hostTtl * ttlScale, entry.ip()});
            }
        }
    }
    return records;
}

bool MdnsAnnouncer::start() {
    if (m_socket) {
        return true;
    }
    auto* socket = new QUdpSocket(this);
    // Sharing the port lets this socket bind beside another multicast DNS responder on the same
    // machine that shares it too.
    if (!socket->bind(QHostAddress::AnyIPv4, m_announcement.mdnsPort,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        delete socket;
        return false;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(255));
    bool joined = false;
    for (const QNetworkInterface& iface : m_announcement.interfaces) {
        // The join stands left of || so that it runs for every interface; the other way round, the
        // first success would skip the rest. One joined interface is enough to start.
        joined = socket->joinMulticastGroup(kGroup, iface) || joined;
    }
    if (!joined) {
        delete socket;
        return false;
    }
    // Set only after bind and join have succeeded, so a failed start leaves it null and can be
    // tried again. It must precede announce(), which sends through it.
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &MdnsAnnouncer::readQueries);
    announce();
    // Announced twice, a second apart, as responders do.
    m_repeat = new QTimer(this);
    m_repeat->setSingleShot(true);
    connect(m_repeat, &QTimer::timeout, this, &MdnsAnnouncer::announce);
    m_repeat->start(1000);
    return true;
}

void MdnsAnnouncer::stop() {
    if (!m_socket) {
        return;
    }
    // A pending repeat would otherwise call announce() after m_socket has become null.
    if (m_repeat) {
        m_repeat->stop();
    }
    DnsMessage goodbye;
    goodbye.flags = dns::kFlagResponse | 0x0400;
    // A lifetime of zero tells listeners to drop their cached records instead of waiting for them
    // to expire.
    goodbye.answers = serviceRecords(0) + addressRecords(0);
    sendMulticast(goodbye);
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->close();
    // Deferred, because stop() may be running inside a signal from this very socket.
    m_socket->deleteLater();
    m_socket = nullptr;
}

void MdnsAnnouncer::announce() {
    DnsMessage message;
    message.flags = dns::kFlagResponse | 0x0400;
    message.answers = serviceRecords(1) + addressRecords(1);
    sendMulticast(message);
}

void MdnsAnnouncer::readQueries() {
    // Drains the queue, since readyRead is not emitted again for datagrams left unread.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const auto message = parseDnsMessage(datagram.data());
        // Skipping responses also drops this announcer's own multicasts when they loop back.
        if (!message || message->isResponse()) {
            continue;
        }
        answer(*message, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

void MdnsAnnouncer::answer(const DnsMessage& query, const QHostAddress& sender,
                           quint16 senderPort) {
    DnsMessage response;
    response.flags = dns::kFlagResponse | 0x0400;
    const auto service = serviceRecords(1);
    const auto addresses = addressRecords(1);
    const auto add = [](QList<DnsRecord>& to, const QList<DnsRecord>& records) {
        for (const DnsRecord& r : records) {
            // Repeated questions add a record once per list. The lists are checked separately, so
            // a query for both PTR and SRV carries the SRV record in answers and in additionals.
            if (!to.contains(r)) {
                to.append(r);
            }
        }
    };
    for (const DnsQuestion& q : query.questions) {
        const bool any = q.type == dns::kTypeAny;
        if (q.name == typeName() && (any || q.type == dns::kTypePtr)) {
            add(response.answers, {service[0]});
            add(response.additionals, {service[1], service[2]});
            add(response.additionals, addresses);
        } else if (q.name == instanceName()) {
            if (any || q.type == dns::kTypeSrv) {
                add(response.answers, {service[1]});
                add(response.additionals, addresses);
            }
            if (any || q.type == dns::kTypeTxt) {
                add(response.answers, {service[2]});
            }
        } else if (q.name == hostName() && (any || q.type == dns::kTypeA)) {
            add(response.answers, addresses);
        }
    }
    // Queries about other names get silence, not a negative reply, and are not counted in
    // m_answered.
    if (response.answers.isEmpty()) {
        return;
    }
    ++m_answered;
    if (senderPort != m_announcement.mdnsPort) {
        // A one-shot querier not on the multicast-DNS port gets a direct answer.
        response.id = query.id;
        // An ordinary DNS resolver matches a reply by its id and question, so both are copied from
        // the query.
        response.questions = query.questions;
        m_socket->writeDatagram(encodeDnsMessage(response), sender, senderPort);
        return;
    }
    sendMulticast(response);
}

void MdnsAnnouncer::sendMulticast(const DnsMessage& message) {
    const QByteArray bytes = encodeDnsMessage(message);
    for (const QNetworkInterface& iface : m_announcement.interfaces) {
        // The outgoing interface is a setting of the socket, so it has to be chosen again before
        // each write.
        m_socket->setMulticastInterface(iface);
        m_socket->writeDatagram(bytes, kGroup, m_announcement.mdnsPort);
    }
}

}  // namespace tavik::sim
