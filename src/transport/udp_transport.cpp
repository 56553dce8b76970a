/*
 * Exchanges datagrams with one device through a socket bound to a local port chosen by the system.
 * connect binds the socket and passes it to adoptSocket; from then on readyRead leads to
 * onReadyRead, which checks the sender, decodes and publishes, while send writes straight to the
 * device's address. A non-null m_socket is what counts as connected. Destruction, disconnect, a
 * repeated connect and the socket's disconnected signal all end in closeSteps.
 */
#include "transport/udp_transport.h"

#include <QNetworkDatagram>

#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

UdpTransport::UdpTransport(QHostAddress host, quint16 port,
                           std::unique_ptr<DatagramDecoder> decoder, QObject* parent)
    : DeviceTransport(std::move(host), port, parent), m_decoder(std::move(decoder)) {}

UdpTransport::~UdpTransport() {
    // The socket has no parent and QPointer does not own it, so this call is what gets it deleted.
    closeSteps();
}

QCoro::Task<void> UdpTransport::connect(OnConnected onConnected, OnDisconnected onDisconnected,
                                        OnError onError, std::chrono::milliseconds /*timeout*/) {
    qCDebug(lcTransport).noquote() << "Setting up the UDP connection to " + endpointText() + "...";
    // A repeated connect replaces the earlier socket; its signals are cut first, so closing it
    // does not run onEndOfEvents.
    if (m_socket) {
        closeSteps();
    }
    auto* socket = new QUdpSocket();
    // Port 0 lets the system pick a free port. Binding sends nothing to the device, so success
    // does not show that it is reachable, and there is no reply for the timeout to limit.
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
        const QString text = socket->errorString();
        delete socket;  // never handed out, no signal of it is running
        qCDebug(lcTransport).noquote() << "Connection timeout. " + text;
        closeSteps();
        throw ConnectionFailure(text);
    }
    adoptSocket(m_socket, socket,
                Callbacks{std::move(onConnected), std::move(onDisconnected), std::move(onError)},
                socket->localAddress());
    co_return;
}

void UdpTransport::subscribe() {
    QUdpSocket* socket = m_socket.data();
    m_subscription = {
        QObject::connect(socket, &QIODevice::readyRead, this, &UdpTransport::onReadyRead),
        QObject::connect(socket, &QIODevice::bytesWritten, this,
                         [this](qint64) { logEvent("write"); }),
        QObject::connect(socket, &QIODevice::readChannelFinished, this,
                         [this] { logEvent("read closed"); }),
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                         &UdpTransport::onSocketError),
        QObject::connect(socket, &QAbstractSocket::disconnected, this,
                         &UdpTransport::onEndOfEvents),
    };
    // Datagrams may have arrived between bind and these connections, and readyRead is not emitted
    // again while one lies unread. The call is queued so that no packet is published from inside
    // subscribe; if the transport closes first, onReadyRead finds no socket and reads nothing.
    if (socket->hasPendingDatagrams()) {
        QMetaObject::invokeMethod(this, &UdpTransport::onReadyRead, Qt::QueuedConnection);
    }
}

void UdpTransport::logEvent(const char* name) const {
    const QString local = m_socket ? m_socket->localAddress().toString() : QString();
    qCDebug(lcTransport).noquote() << "Event " + local + ": " + QLatin1String(name);
}

void UdpTransport::onReadyRead() {
    QPointer<UdpTransport> self(this);
    logEvent("read");
    QUdpSocket* socket = m_socket.data();
    // One readyRead can stand for several datagrams, so the loop reads until none is pending.
    while (socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        // A failed read ends this round; continuing could retry without pause while a datagram is
        // still reported as pending.
        if (!datagram.isValid()) {
            break;
        }
        const QByteArray bytes = datagram.data();
        qCDebug(lcTransport).noquote() << "Reading socket datagram from " +
                                              datagram.senderAddress().toString() +
                                              " size: " + QString::number(bytes.size());
        // An IPv4 address and its IPv4-mapped IPv6 form count as equal here. The check comes
        // before decoding, so bytes from other hosts do not reach the decoder.
        if (!datagram.senderAddress().isEqual(host(), QHostAddress::ConvertV4MappedToIPv4)) {
            qCWarning(lcTransport).noquote()
                << "Dropping a datagram from " + datagram.senderAddress().toString() +
                       ", which is not the device at " + host().toString();
            continue;
        }
        const DeviceDataPacketPtr packet = m_decoder->decode(bytes);
        if (!packet) {
            continue;
        }
        qCDebug(lcTransport).noquote() << "Data from " + endpointText() + ": " + packet->toString();
        // The order matters: when publish reports that the transport is gone, m_socket must not be
        // read any more. The comparison also catches a listener that reconnected and so put a new
        // socket in place.
        if (!publish(packet) || m_socket != socket) {
            return;  // a listener destroyed or closed the transport
        }
    }
}

void UdpTransport::onSocketError(QAbstractSocket::SocketError /*error*/) {
    const QString text = m_socket ? m_socket->errorString() : QString();
    qCDebug(lcTransport).noquote() << "Error occurred on " + endpointText() + ". " + text;
    // The callback is copied first, so it stays alive while it runs even if it destroys the
    // transport. No member is used after the call.
    if (auto callback = m_callbacks.onError) {
        callback(text);
    }
}

void UdpTransport::onEndOfEvents() {
    QPointer<UdpTransport> self(this);
    // The signals are cut before the callback runs, but m_socket is still set, so isConnected
    // answers true inside it.
    for (const auto& connection : std::exchange(m_subscription, {})) {
        QObject::disconnect(connection);
    }
    if (auto callback = m_callbacks.onDisconnected) {
        callback();
        if (!self) {
            return;
        }
    }
    qCDebug(lcTransport).noquote() << "Disconnected from " + endpointText();
    closeSteps();
}

QCoro::Task<void> UdpTransport::disconnect() {
    qCDebug(lcTransport).noquote() << "Disconnecting from " + endpointText();
    closeSteps();
    co_return;
}

// Both members are emptied as they are taken, so a second call finds nothing to do. The
// connections go before close, so signals raised by closing do not come back here. deleteLater is
// needed because this can run inside a signal of the same socket.
void UdpTransport::closeSteps() {
    for (const auto& connection : std::exchange(m_subscription, {})) {
        QObject::disconnect(connection);
    }
    if (QPointer<QUdpSocket> socket = std::exchange(m_socket, nullptr)) {
        socket->close();
        socket->deleteLater();
    }
}

void UdpTransport::send(const QByteArray& bytes) {
    // Without a socket the bytes are dropped without an error to the caller.
    if (!m_socket) {
        return;
    }
    const qint64 written = m_socket->writeDatagram(bytes, host(), port());
    qCDebug(lcTransport).noquote()
        << "Data to " + endpointText() + ". " + QString::number(written) + " bytes written";
}

}  // namespace tavik
