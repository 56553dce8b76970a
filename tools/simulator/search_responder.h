#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <optional>

class QUdpSocket;

namespace tavik::sim {

// What a simulated target says about itself in its search answer.
struct SearchIdentity {
    QString serial = QStringLiteral("0011AABBCCDDEEFF");
    int vendor = 0x1224;
    int product = 0xF000;
    int hardware = 2;
    int firmware = 7;
    int protocolMajor = 1;
    int protocolMinor = 0;
    int lane = 1;
    // The address written into "Ip"; empty means the address the request reached.
    std::optional<QHostAddress> reportedIp;
    int tcpPort = 1470;
    int udpPort = 1471;
    // "Busy" is left out when empty.
    std::optional<int> busy;
};

// The answer datagram for an identity, reporting `ip` unless the identity overrides it.
[[nodiscard]] QByteArray searchAnswerDatagram(const SearchIdentity& identity,
                                              const QHostAddress& ip);

// Answers the search request the way a target does: a JSON datagram sent back to
// the requester. Listens on the address and port it is given.
class SearchResponder : public QObject {
    Q_OBJECT
public:
    explicit SearchResponder(SearchIdentity identity, QObject* parent = nullptr);
    ~SearchResponder() override;

    // Binds to address:port (port 0 picks a free one). False when the bind fails.
    bool listen(const QHostAddress& address, quint16 port);
    [[nodiscard]] quint16 port() const;

    void setIdentity(SearchIdentity identity) { m_identity = std::move(identity); }
    [[nodiscard]] const SearchIdentity& identity() const { return m_identity; }
    // A target that stops answering keeps receiving requests but stays silent.
    void setAnswering(bool answering) { m_answering = answering; }
    [[nodiscard]] int requestsReceived() const { return m_requests; }

Q_SIGNALS:
    void requestReceived(const QHostAddress& from);

private:
    void readPending();

    SearchIdentity m_identity;
    QUdpSocket* m_socket = nullptr;
    bool m_answering = true;
    int m_requests = 0;
};

}  // namespace tavik::sim
