/*
 * Answers UDP search requests with a JSON description of one identity. The socket's readyRead
 * signal drives readPending, which compares each datagram with searchRequest(), counts and signals
 * a match and, while answering is on, sends back what searchAnswerDatagram builds. The identity is
 * read for each answer, so a changed one shows from the next request on. Nothing arrives until
 * listen has succeeded.
 */
#include "simulator/search_responder.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <nlohmann/json.hpp>

#include "discovery/search_answer.h"

namespace tavik::sim {

namespace {

// The first IPv4 address of the interface a datagram came in on.
std::optional<QHostAddress> interfaceAddress(int index) {
    // An unknown index gives an invalid interface without addresses, so the result is then empty.
    const QNetworkInterface iface = QNetworkInterface::interfaceFromIndex(index);
    for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            return entry.ip();
        }
    }
    return std::nullopt;
}

}  // namespace

QByteArray searchAnswerDatagram(const SearchIdentity& identity, const QHostAddress& ip) {
    // The ordered variant keeps the fields in the order they are set here; the plain json type
    // would sort them by name.
    nlohmann::ordered_json json;
    json["Serial"] = identity.serial.toStdString();
    json["VID"] = identity.vendor;
    json["PID"] = identity.product;
    json["HW"] = identity.hardware;
    json["FW"] = identity.firmware;
    json["ProtMj"] = identity.protocolMajor;
    json["ProtMn"] = identity.protocolMinor;
    json["Lane"] = identity.lane;
    json["Ip"] = identity.reportedIp.value_or(ip).toString().toStdString();
    json["TcpPort"] = identity.tcpPort;
    json["UdpPort"] = identity.udpPort;
    if (identity.busy) {
        json["Busy"] = *identity.busy;
    }
    return QByteArray::fromStdString(json.dump());
}

SearchResponder::SearchResponder(SearchIdentity identity, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)) {}

SearchResponder::~SearchResponder() = default;

bool SearchResponder::listen(const QHostAddress& address, quint16 port) {
    // The old socket goes first, so a failed second listen leaves no socket at all and port()
    // returns 0.
    delete m_socket;
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &SearchResponder::readPending);
    return true;
}

quint16 SearchResponder::port() const {
    return m_socket ? m_socket->localPort() : 0;
}

void SearchResponder::readPending() {
    // Drains the queue, because readyRead is not emitted again for datagrams left waiting.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram request = m_socket->receiveDatagram();
        if (!request.isValid() || request.data() != searchRequest()) {
            continue;
        }
        ++m_requests;
        Q_EMIT requestReceived(request.senderAddress());
        if (!m_answering) {
            continue;
        }
        QHostAddress own = m_socket->localAddress();
        if (own == QHostAddress::AnyIPv4 || own == QHostAddress::Any) {
            own = interfaceAddress(static_cast<int>(request.interfaceIndex()))
                      .value_or(request.destinationAddress());
        }
        m_socket->writeDatagram(searchAnswerDatagram(m_identity, own), request.senderAddress(),
                                static_cast<quint16>(request.senderPort()));
    }
}

}  // namespace tavik::sim
