/*
 * Plays an electronic target over TCP and UDP. onTcpReadyRead and onDatagrams cut the incoming
 * bytes into requests and pass them to dispatch, which records each one, has answerRequest work
 * out the reply and lets the current fault alter, delay or withhold it. Each peer, a TCP socket or
 * a UDP address and port, has its own PeerState with the open challenge and the authorisation.
 * sendData pushes shots and captures to the authorised peers of both links. Until start has run
 * there are no sockets and the port getters return 0.
 */
#include "simulator/target_simulator.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>
#include <stdexcept>

#include "protocol/device_request.h"
#include "protocol/et_v1_packet.h"
#include "simulator/sim_logging.h"

namespace tavik::sim {

namespace {

// Pads to two digits: 5 becomes "0x05".
QString hexByte(quint8 value) {
    return QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0'));
}

// Also the key of m_udpPeers, so onDatagrams and forget must build it the same way.
QString peerKey(const QHostAddress& address, quint16 port) {
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// A packet in the header form of the link.
QByteArray packetBytes(Link link, IpPacketType type, quint8 requestType, quint8 code, quint8 result,
                       const QByteArray& payload) {
    // The length field has 16 bits, so a payload may have at most 65535 bytes.
    const auto length = static_cast<quint16>(payload.size());
    QByteArray bytes;
    if (link == Link::tcp) {
        EtV1TcpHeader header;
        header.type = type;
        header.result = result;
        header.requestType = requestType;
        header.code = code;
        header.length = length;
        bytes = header.serialize();
    } else {
        EtV1DatagramHeader header;
        header.type = type;
        header.requestType = requestType;
        header.code = code;
        header.result = result;
        header.length = length;
        bytes = header.serialize();
    }
    return bytes + payload;
}

}  // namespace

// The part before the first colon is the kind, regardless of case and outer spaces: "Delay:250"
// gives a delay of 250 ms. A plain "delay" is refused, because the missing number does not
// convert. For the other kinds the text after a colon is ignored.
std::optional<Fault> parseFault(const QString& text) {
    Fault fault;
    const QString name = text.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    if (name == QLatin1String("none")) {
        fault.kind = Fault::Kind::none;
    } else if (name == QLatin1String("silent")) {
        fault.kind = Fault::Kind::silent;
    } else if (name == QLatin1String("delay")) {
        bool ok = false;
        fault.kind = Fault::Kind::delay;
        fault.delayMs = text.section(QLatin1Char(':'), 1, 1).toInt(&ok);
        if (!ok || fault.delayMs < 0) {
            return std::nullopt;
        }
    } else if (name == QLatin1String("wrong-code")) {
        fault.kind = Fault::Kind::wrongCode;
    } else if (name == QLatin1String("wrong-length")) {
        fault.kind = Fault::Kind::wrongLength;
    } else if (name == QLatin1String("close")) {
        fault.kind = Fault::Kind::close;
    } else if (name == QLatin1String("garbage")) {
        fault.kind = Fault::Kind::garbage;
    } else {
        return std::nullopt;
    }
    return fault;
}

TargetSimulator::TargetSimulator(TargetSimulatorConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {}

// The client sockets have no parent, so they are released here. Their signals are cut before
// abort(), which would otherwise signal the disconnection to an object being destroyed.
TargetSimulator::~TargetSimulator() {
    for (auto& [socket, client] : m_tcpClients) {
        if (client.socket) {
            QObject::disconnect(client.socket, nullptr, this, nullptr);
            client.socket->abort();
            client.socket->deleteLater();
        }
    }
}

void TargetSimulator::start() {
    // An empty port leaves the link out altogether, while port 0 opens it on a free port.
    if (m_config.tcpPort) {
        m_server = new QTcpServer(this);
        if (!m_server->listen(m_config.address, *m_config.tcpPort)) {
            throw std::runtime_error("Cannot listen on TCP " +
                                     peerKey(m_config.address, *m_config.tcpPort).toStdString() +
                                     ": " + m_server->errorString().toStdString());
        }
        connect(m_server, &QTcpServer::newConnection, this, &TargetSimulator::onNewConnection);
    }
    if (m_config.udpPort) {
        m_udp = new QUdpSocket(this);
        if (!m_udp->bind(m_config.address, *m_config.udpPort)) {
            // When this throws, a TCP server opened above stays open until the simulator is
            // destroyed.
            throw std::runtime_error("Cannot bind UDP " +
                                     peerKey(m_config.address, *m_config.udpPort).toStdString() +
                                     ": " + m_udp->errorString().toStdString());
        }
        connect(m_udp, &QUdpSocket::readyRead, this, &TargetSimulator::onDatagrams);
    }
}

quint16 TargetSimulator::tcpPort() const {
    return m_server ? m_server->serverPort() : 0;
}

quint16 TargetSimulator::udpPort() const {
    return m_udp ? m_udp->localPort() : 0;
}

// Counts both links together; ShotScheduler holds its fire while this is 0. UDP has no
// disconnection, so an authorised UDP peer counts until it asks for a new challenge, fails a check
// or is forgotten.
int TargetSimulator::authorisedPeerCount() const {
    int count = 0;
    for (const auto& [socket, client] : m_tcpClients) {
        count += client.state.authorised ? 1 : 0;
    }
    for (const auto& [key, peer] : m_udpPeers) {
        count += peer.state.authorised ? 1 : 0;
    }
    return count;
}

void TargetSimulator::onNewConnection() {
    // One signal may stand for several waiting connections, so all of them are fetched.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The server would otherwise own the socket and delete it with itself. From here on the
        // entry in m_tcpClients stands for ownership, and onTcpDisconnected or the destructor
        // releases the socket.
        socket->setParent(nullptr);
        m_tcpClients[socket] = TcpClient{socket, {}, {}};
        connect(socket, &QIODevice::readyRead, this, [this, socket] { onTcpReadyRead(socket); });
        // Queued, so that a connection closed while one of its requests is
        // handled is forgotten only after that handling.
        connect(
            socket, &QAbstractSocket::disconnected, this,
            [this, socket] { onTcpDisconnected(socket); }, Qt::QueuedConnection);
        qCInfo(lcSim).noquote() << "TCP client connected from " +
                                       peerKey(socket->peerAddress(), socket->peerPort());
        Q_EMIT tcpClientsChanged(tcpClientCount());
    }
}

void TargetSimulator::onTcpDisconnected(QTcpSocket* socket) {
    // Nothing erased means the client is already forgotten, so it is neither deleted nor reported
    // again.
    if (m_tcpClients.erase(socket) == 0) {
        return;
    }
    qCInfo(lcSim) << "TCP client disconnected";
    socket->deleteLater();
    Q_EMIT tcpClientsChanged(tcpClientCount());
}

void TargetSimulator::onTcpReadyRead(QTcpSocket* socket) {
    auto found = m_tcpClients.find(socket);
    if (found == m_tcpClients.end()) {
        return;
    }
    // TCP has no message borders: one read may bring part of a request or several of them. The
    // rest waits in pending for the next call.
    found->second.pending += socket->readAll();
    for (;;) {
        // dispatch emits a signal whose listeners may change the client list, so the entry is
        // looked up anew for each request.
        found = m_tcpClients.find(socket);
        if (found == m_tcpClients.end()) {
            return;
        }
        TcpClient& client = found->second;
        if (client.pending.size() < EtV1CommandBlock::kSize) {
            return;
        }
        const EtV1CommandBlock block = EtV1CommandBlock::parse(client.pending);
        // The top bit of requestType marks a request that asks for data. Its length is the number
        // of bytes wanted back, and no data follows the block. With type 0x80 and length 16 only
        // the block is consumed; with type 0x00 and length 4 the block and 4 more bytes are.
        const qsizetype dataLength = (block.requestType & 0x80) ? 0 : block.length;
        const qsizetype total = EtV1CommandBlock::kSize + dataLength;
        if (client.pending.size() < total) {
            return;
        }
        ReceivedRequest request{Link::tcp, client.pending.left(total), block,
                                client.pending.mid(EtV1CommandBlock::kSize, dataLength)};
        // Taken off before dispatch, so that a nested read during the handling does not find the
        // same request again. The request holds its own copies of the bytes.
        client.pending.remove(0, total);
        Destination to;
        to.link = Link::tcp;
        to.socket = socket;
        dispatch(to, client.state, std::move(request));
    }
}

void TargetSimulator::onDatagrams() {
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        const QByteArray bytes = datagram.data();
        const qsizetype blockEnd = EtV1DatagramHeader::kSize + EtV1CommandBlock::kSize;
        // A datagram is complete in itself, so a short one is dropped, not kept for more. The size
        // test has to come first because byte 4, the packet type in the datagram header, is read
        // right after it.
        if (bytes.size() < blockEnd ||
            static_cast<quint8>(bytes[4]) != wireCode(IpPacketType::cmd)) {
            qCWarning(lcSim) << "Ignoring a datagram that is not a request, size" << bytes.size();
            continue;
        }
        const EtV1CommandBlock block =
            EtV1CommandBlock::parse(QByteArrayView(bytes).sliced(EtV1DatagramHeader::kSize));
        // Same rule as for TCP: a request that asks for data carries none. Bytes beyond the
        // announced length are tolerated but do not become part of the data.
        const qsizetype dataLength = (block.requestType & 0x80) ? 0 : block.length;
        if (bytes.size() < blockEnd + dataLength) {
            qCWarning(lcSim) << "Ignoring a request datagram shorter than its data";
            continue;
        }
        const QString key = peerKey(datagram.senderAddress(), datagram.senderPort());
        // try_emplace leaves an existing entry alone, so a known sender keeps its challenge and
        // authorisation from one datagram to the next.
        auto [entry, added] = m_udpPeers.try_emplace(
            key,
            UdpPeer{datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()), {}});
        if (added) {
            qCInfo(lcSim).noquote() << "UDP peer " + key;
        }
        Destination to;
        to.link = Link::udp;
        to.address = entry->second.address;
        to.port = entry->second.port;
        dispatch(to, entry->second.state,
                 ReceivedRequest{Link::udp, bytes, block, bytes.mid(blockEnd, dataLength)});
    }
}

// The answer is worked out before the fault is considered, so a request changes the peer's state
// even when no reply goes out. A correct access response under the silent fault still authorises
// the peer. The request is stored before the signal, so listeners already find it in m_requests.
void TargetSimulator::dispatch(const Destination& to, PeerState& state, ReceivedRequest request) {
    const EtV1CommandBlock block = request.block;
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    Answer answer = answerRequest(state, block, request.data);
    if (!m_fault.appliesTo(block.code)) {
        sendAnswer(to, block.requestType, block.code, answer);
        return;
    }
    switch (m_fault.kind) {
        case Fault::Kind::none:
            break;
        case Fault::Kind::silent:
            qCInfo(lcSim).noquote() << "Fault: not answering request " + hexByte(block.code);
            return;
        case Fault::Kind::delay: {
            qCInfo(lcSim).noquote() << "Fault: answering request " + hexByte(block.code) +
                                           " after " + QString::number(m_fault.delayMs) + " ms";
            // The lambda holds copies, because the references passed to dispatch may no longer be
            // valid when the timer fires. With this as context the timer does nothing once the
            // simulator is gone.
            QTimer::singleShot(m_fault.delayMs, this, [this, to, block, answer] {
                sendAnswer(to, block.requestType, block.code, answer);
            });
            return;
        }
        case Fault::Kind::wrongCode:
            // 0x81 is answered as 0x82; the cast makes 0xFF wrap to 0x00.
            sendAnswer(to, block.requestType, static_cast<quint8>(block.code + 1), answer);
            return;
        case Fault::Kind::wrongLength:
            // The header length is computed from the enlarged data, so the packet agrees with
            // itself and differs only from what was asked: a request for 4 bytes gets 6, announced
            // as 6.
            answer.data.append(2, '\0');
            sendAnswer(to, block.requestType, block.code, answer);
            return;
        case Fault::Kind::close:
            qCInfo(lcSim).noquote()
                << "Fault: closing instead of answering request " + hexByte(block.code);
            // For UDP this erases the entry that state refers to, so state must not be used
            // afterwards.
            forget(to);
            return;
        case Fault::Kind::garbage:
            sendGarbage(to);
            return;
    }
    // Reached only for the kind none, since the other kinds return above.
    sendAnswer(to, block.requestType, block.code, answer);
}

// Access takes two requests with the same code: one that asks for data fetches a challenge, and
// one that carries data brings the response to it. The result byte is 0 for success, 1 for refused
// access and 2 for an unknown code.
TargetSimulator::Answer TargetSimulator::answerRequest(PeerState& state,
                                                       const EtV1CommandBlock& block,
                                                       const QByteArray& data) {
    const bool asksForData = (block.requestType & 0x80) != 0;
    switch (block.code) {
        case kAccessLevelCode: {
            if (asksForData) {
                const quint32 challenge = QRandomGenerator::global()->generate();
                state.challenge = challenge;
                // Asking for a challenge ends an earlier authorisation, so the peer gets no shots
                // until it has answered the new one.
                state.authorised = false;
                QByteArray bytes(4, '\0');
                qToLittleEndian<quint32>(challenge, bytes.data());
                return Answer{0, bytes};
            }
            // The order matters: an open challenge and exactly 4 bytes must be established before
            // either is read. The response is compared as a little-endian number, the byte order
            // in which the challenge was sent.
            const bool granted = state.challenge && data.size() == 4 &&
                                 qFromLittleEndian<quint32>(data.constData()) ==
                                     accessLevelResponse(*state.challenge, m_config.key);
            // A challenge serves for one response, right or wrong. Sending the same response again
            // finds no challenge, is refused and takes the authorisation away.
            state.challenge.reset();
            state.authorised = granted;
            ++(granted ? m_granted : m_refused);
            qCInfo(lcSim) << (granted ? "Access level granted" : "Access level refused");
            Q_EMIT accessChecked(granted);
            return Answer{static_cast<quint8>(granted ? 0 : 1), {}};
        }
        case 0x81:
        case 0x80:
        case 0x84:
            // Zeros in the length asked for, or an empty acknowledgement when the request carried
            // data itself.
            return Answer{0, QByteArray(asksForData ? block.length : 0, '\0')};
        case 0x5E:
            qCInfo(lcSim) << "Blinking the backlight";
            return Answer{0, QByteArray(asksForData ? block.length : 0, '\0')};
        default:
            qCInfo(lcSim).noquote() << "Unknown request " + hexByte(block.code);
            // An unknown code still gets as many bytes as it asked for, so the error shows in the
            // result and not in the length.
            return Answer{2, QByteArray(asksForData ? block.length : 0, '\0')};
    }
}

void TargetSimulator::sendAnswer(const Destination& to, quint8 requestType, quint8 code,
                                 const Answer& answer) {
    // Answers carry the top bit whatever the request had: type 0x00 goes back as 0x80.
    sendTo(to, packetBytes(to.link, IpPacketType::cmdAnswer, requestType | 0x80, code,
                           answer.result, answer.data));
}

void TargetSimulator::sendGarbage(const Destination& to) {
    // A header whose type byte (0x55) is none of the protocol's packet types.
    QByteArray bytes = packetBytes(to.link, IpPacketType::cmdAnswer, 0x80, 0, 0, {});
    // The packet type is byte 2 of the TCP header and byte 4 of the datagram header.
    bytes[to.link == Link::tcp ? 2 : 4] = 0x55;
    sendTo(to, bytes);
}

void TargetSimulator::sendTo(const Destination& to, const QByteArray& bytes) {
    if (to.link == Link::tcp) {
        if (to.socket) {
            to.socket->write(bytes);
        }
    } else if (m_udp) {
        m_udp->writeDatagram(bytes, to.address, to.port);
    }
}

// Closing TCP lets waiting data go out first, and the client entry stays until the queued
// onTcpDisconnected runs. UDP has nothing to close, so the entry itself is dropped; the next
// datagram from that address starts as a new peer without authorisation.
void TargetSimulator::forget(const Destination& to) {
    if (to.link == Link::tcp) {
        if (to.socket) {
            to.socket->disconnectFromHost();
        }
    } else {
        m_udpPeers.erase(peerKey(to.address, to.port));
    }
}

// Returns the number of peers written to, which does not prove that they received the packet.
// Peers that have not passed the access check are left out.
int TargetSimulator::sendData(quint8 code, const QByteArray& payload) {
    int reached = 0;
    for (auto& [socket, client] : m_tcpClients) {
        if (client.state.authorised && client.socket) {
            client.socket->write(packetBytes(Link::tcp, IpPacketType::data, 0, code, 0, payload));
            ++reached;
        }
    }
    for (auto& [key, peer] : m_udpPeers) {
        if (peer.state.authorised && m_udp) {
            m_udp->writeDatagram(packetBytes(Link::udp, IpPacketType::data, 0, code, 0, payload),
                                 peer.address, peer.port);
            ++reached;
        }
    }
    return reached;
}

int TargetSimulator::sendShot(const EtShot& shot) {
    return sendData(static_cast<quint8>(EtDataPacketType::shot), encodeShotPayload(shot));
}

int TargetSimulator::sendCapture(const QByteArray& payload) {
    return sendData(static_cast<quint8>(EtDataPacketType::capture), payload);
}

// Writes the bytes as they are, without a header, to connected clients whether authorised or not.
int TargetSimulator::sendRawTcp(const QByteArray& bytes) {
    int reached = 0;
    for (auto& [socket, client] : m_tcpClients) {
        if (client.socket) {
            client.socket->write(bytes);
            ++reached;
        }
    }
    return reached;
}

// Goes to the known UDP peers, authorised or not; a peer becomes known with its first valid
// request.
int TargetSimulator::sendRawDatagram(const QByteArray& datagram) {
    int reached = 0;
    for (auto& [key, peer] : m_udpPeers) {
        if (m_udp) {
            m_udp->writeDatagram(datagram, peer.address, peer.port);
            ++reached;
        }
    }
    return reached;
}

// The disconnected signal is handled through a queued connection, so the map does not change
// during this loop. With a direct connection, onTcpDisconnected could erase the entry being
// visited.
void TargetSimulator::dropTcpClients() {
    for (auto& [socket, client] : m_tcpClients) {
        if (client.socket) {
            client.socket->disconnectFromHost();
        }
    }
}

}  // namespace tavik::sim
