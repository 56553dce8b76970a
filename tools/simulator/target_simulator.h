#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <map>
#include <optional>

#include "protocol/access_level.h"
#include "protocol/et_shot.h"
#include "protocol/et_v1_request_encoding.h"

namespace tavik::sim {

// Misbehaviour on purpose, applied to the answers of every request or of
// requests with one code only.
struct Fault {
    enum class Kind {
        none,
        silent,       // never answer
        delay,        // answer after delayMs
        wrongCode,    // answer with another code
        wrongLength,  // answer with two data bytes more than asked for
        close,        // close the connection instead of answering (TCP; UDP forgets the peer)
        garbage,      // answer with a header whose type byte is unknown
    };
    Kind kind = Kind::none;
    int delayMs = 0;
    std::optional<quint8> onlyCode;

    [[nodiscard]] bool appliesTo(quint8 code) const {
        return kind != Kind::none && (!onlyCode || *onlyCode == code);
    }
};

// "silent", "delay:<ms>", "wrong-code", "wrong-length", "close", "garbage" or "none".
[[nodiscard]] std::optional<Fault> parseFault(const QString& text);

enum class Link { tcp, udp };

// One request as the simulator received it.
struct ReceivedRequest {
    Link link = Link::tcp;
    QByteArray bytes;  // exactly as received: block and data (TCP) or the whole datagram (UDP)
    EtV1CommandBlock block;
    QByteArray data;
};

struct TargetSimulatorConfig {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    std::optional<quint16> tcpPort = quint16(0);  // 0: any free port; none: no TCP
    std::optional<quint16> udpPort = quint16(0);  // 0: any free port; none: no UDP
    AccessLevelKey key = buildAccessLevelKey();
};

// An electronic target on the given address: speaks the binary protocol over
// TCP and UDP, hands out a fresh challenge on each access-level read and checks
// the written response against TEA under its key, answers requests 0x81, 0x80,
// 0x84 and 0x5E, and sends data packets (shots, captures) to every peer that
// passed the access-level handshake.
class TargetSimulator : public QObject {
    Q_OBJECT
public:
    explicit TargetSimulator(TargetSimulatorConfig config, QObject* parent = nullptr);
    ~TargetSimulator() override;

    // Opens the listening sockets; fails with std::runtime_error naming the reason.
    void start();

    [[nodiscard]] quint16 tcpPort() const;
    [[nodiscard]] quint16 udpPort() const;
    [[nodiscard]] const QHostAddress& address() const { return m_config.address; }

    void setFault(Fault fault) { m_fault = fault; }

    // Data packets to every authorised peer; each returns the number of peers reached.
    int sendShot(const EtShot& shot);
    int sendCapture(const QByteArray& payload);
    int sendData(quint8 code, const QByteArray& payload);
    // Bytes as they are, to every connected TCP client or every UDP peer that
    // sent a request, authorised or not.
    int sendRawTcp(const QByteArray& bytes);
    int sendRawDatagram(const QByteArray& datagram);
    // Ends every TCP connection from the target's side.
    void dropTcpClients();

    [[nodiscard]] const QList<ReceivedRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    [[nodiscard]] int accessGranted() const { return m_granted; }
    [[nodiscard]] int accessRefused() const { return m_refused; }
    [[nodiscard]] int tcpClientCount() const { return static_cast<int>(m_tcpClients.size()); }
    [[nodiscard]] int authorisedPeerCount() const;

Q_SIGNALS:
    void requestReceived(const tavik::sim::ReceivedRequest& request);
    void accessChecked(bool granted);
    void tcpClientsChanged(int count);

private:
    struct PeerState {
        std::optional<quint32> challenge;
        bool authorised = false;
    };
    struct TcpClient {
        QPointer<QTcpSocket> socket;
        QByteArray pending;
        PeerState state;
    };
    struct UdpPeer {
        QHostAddress address;
        quint16 port = 0;
        PeerState state;
    };
    struct Answer {
        quint8 result = 0;
        QByteArray data;
    };
    // Where an answer goes: a TCP client or a UDP peer.
    struct Destination {
        Link link = Link::tcp;
        QPointer<QTcpSocket> socket;
        QHostAddress address;
        quint16 port = 0;
    };

    void onNewConnection();
    void onTcpReadyRead(QTcpSocket* socket);
    void onTcpDisconnected(QTcpSocket* socket);
    void onDatagrams();
    void dispatch(const Destination& to, PeerState& state, ReceivedRequest request);
    Answer answerRequest(PeerState& state, const EtV1CommandBlock& block, const QByteArray& data);
    void sendAnswer(const Destination& to, quint8 requestType, quint8 code, const Answer& answer);
    void sendGarbage(const Destination& to);
    void sendTo(const Destination& to, const QByteArray& bytes);
    void forget(const Destination& to);

    TargetSimulatorConfig m_config;
    Fault m_fault;
    QTcpServer* m_server = nullptr;
    QUdpSocket* m_udp = nullptr;
    std::map<QTcpSocket*, TcpClient> m_tcpClients;
    std::map<QString, UdpPeer> m_udpPeers;
    QList<ReceivedRequest> m_requests;
    int m_granted = 0;
    int m_refused = 0;
};

}  // namespace tavik::sim
