#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>

#include "discovery/dns_message.h"

class QTimer;
class QUdpSocket;

namespace tavik::sim {

struct MdnsAnnouncement {
    QString instanceName = QStringLiteral("Simulated Lane Server");
    QString serviceType = QStringLiteral("_tavik-server._tcp");
    // Without the ".local" ending, e.g. "simlane".
    QString hostName = QStringLiteral("simlane");
    quint16 port = 4000;
    QList<QByteArray> txt;
    // Announced and answered only on these; their IPv4 addresses are the A records.
    QList<QNetworkInterface> interfaces;
    quint32 hostTtl = 120;
    quint32 serviceTtl = 4500;
    quint16 mdnsPort = 5353;
};

// Announces one DNS-SD service instance by multicast DNS the way a lane server's
// responder does: announcements at start, answers to queries for the service
// type, the instance and the host, and goodbye records at stop.
class MdnsAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit MdnsAnnouncer(MdnsAnnouncement announcement, QObject* parent = nullptr);
    ~MdnsAnnouncer() override;

    // False when the multicast-DNS port cannot be bound or no interface joined.
    Q_INVOKABLE bool start();
    // Sends goodbye records and closes the socket.
    Q_INVOKABLE void stop();
    [[nodiscard]] int queriesAnswered() const { return m_answered; }

private:
    [[nodiscard]] DnsName typeName() const;
    [[nodiscard]] DnsName instanceName() const;
    [[nodiscard]] DnsName hostName() const;
    [[nodiscard]] QList<DnsRecord> serviceRecords(quint32 ttlScale) const;
    [[nodiscard]] QList<DnsRecord> addressRecords(quint32 ttlScale) const;
    void announce();
    void readQueries();
    void answer(const DnsMessage& query, const QHostAddress& sender, quint16 senderPort);
    void sendMulticast(const DnsMessage& message);

    MdnsAnnouncement m_announcement;
    QUdpSocket* m_socket = nullptr;
    QTimer* m_repeat = nullptr;
    int m_answered = 0;
};

}  // namespace tavik::sim
