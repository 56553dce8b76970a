/*
 * Sends the search request from the local IPv4 addresses at a fixed interval and passes on the
 * answers that survive decoding and checking. Listeners drive it: the first one starts the timer
 * and an immediate pass, and the loss of the last one stops the search. A pass binds a socket for
 * an address that lacks one, sends through it and leaves the replies to the event loop. A listener
 * may end the search while an answer is being delivered, so the code that runs after a delivery
 * has to allow for closed sockets.
 */
#include "discovery/search_socket_set.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include "core/logging.h"

namespace tavik {

QList<SearchInterface> hostSearchInterfaces() {
    QList<SearchInterface> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        SearchInterface entry{iface.name(), {}};
        for (const QNetworkAddressEntry& address : iface.addressEntries()) {
            const QHostAddress ip = address.ip();
            if (ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            entry.addresses.append(ip);
        }
        // IPv6 addresses can remain in the entry; runPass() leaves them out.
        if (!entry.addresses.isEmpty()) {
            result.append(entry);
        }
    }
    return result;
}

SearchSocketSet::SearchSocketSet(SearchSocketSetConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_request(searchRequest()) {
    m_answers.setOnFirstListener([this] { start(); });
    m_answers.setOnLastListenerGone([this] { stop(); });
}

SearchSocketSet::~SearchSocketSet() {
    // The sockets are children; take them down before the map they report to is gone.
    for (auto& [key, socket] : m_sockets) {
        if (socket) {
            // Without this, a socket closing during its deletion could run removeSocket() and
            // erase from the map the loop is walking.
            disconnect(socket, nullptr, this, nullptr);
            delete socket.data();
        }
    }
    m_sockets.clear();
}

QStringList SearchSocketSet::socketAddresses() const {
    QStringList keys;
    // Keys sort as text, so an address ending in .10 comes before its neighbour ending in .9.
    for (const auto& [key, socket] : m_sockets) {
        keys.append(key);
    }
    return keys;
}

void SearchSocketSet::start() {
    if (m_timer) {
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_config.sendIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &SearchSocketSet::runPass);
    m_timer->start();
    // m_timer has to be set by now, since bindSocket() drops new sockets while isRunning() is
    // false. The direct call sends the first request without waiting out the interval.
    runPass();
}

void SearchSocketSet::stop() {
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    // Loops over a copy because close() can emit aboutToClose, whose handler erases from
    // m_sockets.
    const auto sockets = m_sockets;
    for (const auto& [key, socket] : sockets) {
        if (socket) {
            socket->close();
        }
    }
    m_sockets.clear();
}

void SearchSocketSet::runPass() {
    // Interfaces are listed anew in each pass, so an address that appears later can get its socket
    // on a following tick.
    const QList<SearchInterface> interfaces = m_config.interfaces();
    for (const SearchInterface& iface : interfaces) {
        for (const QHostAddress& address : iface.addresses) {
            if (address.protocol() != QAbstractSocket::IPv4Protocol) {
                continue;
            }
            const QString key = address.toString();
            QUdpSocket* socket = nullptr;
            // An entry whose socket has been destroyed holds a null QPointer and is bound again.
            if (auto it = m_sockets.find(key); it != m_sockets.end() && it->second) {
                socket = it->second;
            } else {
                socket = bindSocket(iface.name, address);
                if (!socket) {
                    return;
                }
            }
            // A failed send gives -1, which is only logged here; closing is left to the
            // errorOccurred handler.
            const qint64 written =
                socket->writeDatagram(m_request, m_config.destination, m_config.destinationPort);
            qCDebug(lcDiscovery).noquote()
                << QStringLiteral(
                       "Datagram out: %1 of %2 bytes was written to broadcast address "
                       "via %3 socket")
                       .arg(written)
                       .arg(m_request.size())
                       .arg(key);
        }
    }
}

QUdpSocket* SearchSocketSet::bindSocket(const QString& interfaceName, const QHostAddress& address) {
    const QString key = address.toString();
    qCDebug(lcDiscovery).noquote() << QStringLiteral("Binding udp socket on interface ") +
                                          interfaceName + QStringLiteral(" on address ") + key;
    auto* socket = new QUdpSocket(this);
    // Port 0 lets the system choose a free port, which becomes the source port of the requests.
    if (!socket->bind(address, 0)) {
        qCDebug(lcDiscovery).noquote()
            << QStringLiteral("Error %1: %2)").arg(key, socket->errorString());
        delete socket;
        return nullptr;
    }
    if (!isRunning()) {
        socket->close();
        socket->deleteLater();
        return nullptr;
    }
    // Qt turns broadcast on for every UDP socket; our own requests must not loop back.
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(0));
    m_sockets[key] = socket;

    connect(socket, &QUdpSocket::readyRead, this, [this, key, socket] {
        qCDebug(lcDiscovery).noquote() << QStringLiteral("Event %1: read").arg(key);
        readDatagrams(socket);
    });
    connect(socket, &QUdpSocket::bytesWritten, this, [key] {
        qCDebug(lcDiscovery).noquote() << QStringLiteral("Event %1: write").arg(key);
    });
    connect(socket, &QUdpSocket::errorOccurred, this, [key, socket] {
        qCDebug(lcDiscovery).noquote()
            << QStringLiteral("Error %1: %2)").arg(key, socket->errorString());
        socket->close();
    });
    connect(socket, &QUdpSocket::aboutToClose, this, [this, key, socket] {
        qCDebug(lcDiscovery).noquote() << QStringLiteral("Event %1: closed").arg(key);
        removeSocket(key, socket);
    });
    return socket;
}

void SearchSocketSet::readDatagrams(QUdpSocket* socket) {
    // Reads until nothing is pending, because Qt does not emit readyRead for new datagrams while
    // an earlier one is left unread.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        qCDebug(lcDiscovery).noquote() << QStringLiteral("Got datagram from %1 size: %2")
                                              .arg(datagram.senderAddress().toString())
                                              .arg(datagram.data().size());
        handleDatagram(datagram.data(), datagram.senderAddress(),
                       static_cast<quint16>(datagram.senderPort()));
        // A listener may have dropped the last subscription during handleDatagram(), in which case
        // stop() has closed this socket.
        if (socket->state() != QAbstractSocket::BoundState) {
            break;
        }
    }
}

void SearchSocketSet::handleDatagram(const QByteArray& data, const QHostAddress& sender,
                                     quint16 senderPort) {
    const auto answer = decodeSearchAnswer(data);
    if (!answer) {
        return;
    }
    if (const auto rejection =
            checkSearchAnswer(*answer, sender, senderPort, m_config.supportedProducts)) {
        qCDebug(lcDiscovery).noquote() << rejection->logText;
        return;
    }
    m_answers.emit(*answer);
}

void SearchSocketSet::removeSocket(const QString& key, QUdpSocket* socket) {
    qCDebug(lcDiscovery).noquote() << QStringLiteral("Removing socket ") + key;
    // Comparing the pointer keeps a late signal from an old socket from erasing a newer one under
    // the same key.
    if (auto it = m_sockets.find(key); it != m_sockets.end() && it->second == socket) {
        m_sockets.erase(it);
    }
    // Deferred because this runs inside a signal of that socket, and callers up the stack, such as
    // readDatagrams(), may still use it.
    socket->deleteLater();
}

}  // namespace tavik
