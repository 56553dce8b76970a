#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>

#include "core/event_stream.h"
#include "discovery/search_answer.h"

class QTimer;
class QUdpSocket;

namespace tavik {

// One network interface as the search sees it.
struct SearchInterface {
    QString name;
    QList<QHostAddress> addresses;
};
using SearchInterfaceLister = std::function<QList<SearchInterface>()>;

// The host's interfaces without loopback ones and without link-local addresses.
[[nodiscard]] QList<SearchInterface> hostSearchInterfaces();

// The networks the target search sends on, as a service: the device search sheet tells the
// user where it looks.
struct SearchNetworks {
    SearchInterfaceLister interfaces;
};

struct SearchSocketSetConfig {
    QList<int> supportedProducts{kProductEt};
    SearchInterfaceLister interfaces = hostSearchInterfaces;
    QHostAddress destination{QHostAddress::Broadcast};
    quint16 destinationPort = kSearchPort;
    int sendIntervalMs = 1000;
};

// The search sockets, one per local IPv4 address, the periodic search request and
// the parsing and acceptance of the answers. It runs while `answers` has listeners.
class SearchSocketSet : public QObject {
    Q_OBJECT
public:
    explicit SearchSocketSet(SearchSocketSetConfig config = {}, QObject* parent = nullptr);
    ~SearchSocketSet() override;

    [[nodiscard]] EventStream<SearchAnswer>& answers() { return m_answers; }
    [[nodiscard]] bool isRunning() const { return m_timer != nullptr; }
    // Address texts of the open sockets, in map order.
    [[nodiscard]] QStringList socketAddresses() const;

private:
    void start();
    void stop();
    void runPass();
    QUdpSocket* bindSocket(const QString& interfaceName, const QHostAddress& address);
    void readDatagrams(QUdpSocket* socket);
    void handleDatagram(const QByteArray& data, const QHostAddress& sender, quint16 senderPort);
    void removeSocket(const QString& key, QUdpSocket* socket);

    SearchSocketSetConfig m_config;
    const QByteArray m_request;
    std::map<QString, QPointer<QUdpSocket>> m_sockets;
    QTimer* m_timer = nullptr;
    EventStream<SearchAnswer> m_answers;
};

}  // namespace tavik
