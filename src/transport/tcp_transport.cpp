#include "transport/tcp_transport.h"

#include <QSocketNotifier>
#include <memory>
#include <optional>

#include "core/completer.h"
#include "core/failures.h"
#include "core/logging.h"
#include "transport/socket_connect.h"
#include "transport/socket_liveness.h"

namespace tavik {

namespace {

// Closes a socket taken out of its transport and waits, within a bound, until
// the close is done; the socket is deleted afterwards.
QCoro::Task<void> closeSocket(QPointer<QTcpSocket> socket) {
    if (!socket) {
        co_return;
    }
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        Completer<bool> closed;
        const auto onClosed = QObject::connect(socket, &QAbstractSocket::disconnected,
                                               [closed]() mutable { closed.complete(true); });
        closed.failAfter(TcpTransport::kCloseWait, [] {
            return std::make_exception_ptr(TimeoutFailure(QStringLiteral("close timed out")));
        });
        socket->disconnectFromHost();
        bool timedOut = false;
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            try {
                co_await closed;
            } catch (const TimeoutFailure&) {
                timedOut = true;
            }
        }
        QObject::disconnect(onClosed);
        if (socket && timedOut) {
            socket->abort();
        }
    }
    if (socket) {
        socket->deleteLater();
    }
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// One connection attempt to host:port, given up after `timeout`: the connected
// socket, owned by the caller, or a ConnectionFailure with the reason. The
// handshake is awaited on the event loop: the socket turns writable when it
// ends, whichever way.
QCoro::Task<QTcpSocket*> openConnection(QHostAddress host, quint16 port,
                                        std::chrono::milliseconds timeout) {
    const ConnectStart start = startTcpConnect(host, port);
    const qintptr descriptor = start.descriptor;
    ConnectStep step = start.step;
    if (step.progress == ConnectProgress::inProgress) {
        // Deleted later: the attempt may end inside the notifier's own signal.
        const std::unique_ptr<QSocketNotifier, DeleteLater> notifier(
            new QSocketNotifier(descriptor, QSocketNotifier::Write));
        Completer<ConnectStep> ended;
        QObject::connect(notifier.get(), &QSocketNotifier::activated,
                         [ended, descriptor]() mutable {
                             ConnectStep now = tcpConnectProgress(descriptor);
                             if (now.progress != ConnectProgress::inProgress) {
                                 ended.complete(std::move(now));
                             }
                         });
        ended.failAfter(timeout, [] {
            return std::make_exception_ptr(
                ConnectionFailure(QStringLiteral("Connection timed out")));
        });
        try {
            step = co_await ended;
        } catch (const ConnectionFailure& timedOut) {
            step = {ConnectProgress::failed, timedOut.text()};
        }
        // Off before the descriptor is closed or handed over: the socket that
        // takes it watches it with notifiers of its own.
        notifier->setEnabled(false);
    }
    if (step.progress != ConnectProgress::connected) {
        closeTcpDescriptor(descriptor);
        throw ConnectionFailure(step.error);
    }
    auto* socket = new QTcpSocket();
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState)) {
        const QString error = socket->errorString();
        delete socket;
        closeTcpDescriptor(descriptor);
        throw ConnectionFailure(error);
    }
    co_return socket;
}

}  // namespace

TcpTransport::TcpTransport(QHostAddress host, quint16 port, std::unique_ptr<MessageFramer> framer,
                           QObject* parent)
    : DeviceTransport(std::move(host), port, parent), m_framer(std::move(framer)) {
    m_incompleteTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a message gets its full limit.
    m_incompleteTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_incompleteTimer, &QTimer::timeout, this,
                     &TcpTransport::onIncompleteMessageTimeout);
}

TcpTransport::~TcpTransport() {
    cancelSubscription();
    if (m_socket) {
        m_socket->abort();
        m_socket->deleteLater();
    }
}

QCoro::Task<void> TcpTransport::connect(OnConnected onConnected, OnDisconnected onDisconnected,
                                        OnError onError, std::chrono::milliseconds timeout) {
    QPointer<TcpTransport> self(this);
    const QString endpoint = endpointText();
    qCDebug(lcTransport).noquote() << "Connecting to " + endpoint + "...";
    if (m_socket) {
        co_await closeSteps();
        if (!self) {
            throw ConnectionFailure(QStringLiteral("Transport closed while connecting"));
        }
    }

    QTcpSocket* socket = nullptr;
    std::optional<ConnectionFailure> failure;
    try {
        socket = co_await openConnection(host(), port(), timeout);
    } catch (const ConnectionFailure& error) {
        failure = error;
    }
    if (failure || !self) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
        if (!self) {
            throw ConnectionFailure(QStringLiteral("Transport closed while connecting"));
        }
        qCDebug(lcTransport).noquote() << "Connection timeout. " + failure->text();
        co_await closeSteps();
        throw *failure;
    }

    if (const QString refused =
            enableLivenessProbes(socket->socketDescriptor(), kDeviceLivenessTimers);
        !refused.isEmpty()) {
        qCWarning(lcTransport).noquote()
            << "No liveness probes on the connection to " + endpoint + ": " + refused +
                   "; a silent peer is noticed only when it comes back";
    }
    adoptSocket(m_socket, socket,
                Callbacks{std::move(onConnected), std::move(onDisconnected), std::move(onError)},
                socket->peerAddress());
}

void TcpTransport::subscribe() {
    QTcpSocket* socket = m_socket.data();
    m_subscription = {
        QObject::connect(socket, &QIODevice::readyRead, this, &TcpTransport::onReadyRead),
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                         &TcpTransport::onSocketError),
        QObject::connect(socket, &QAbstractSocket::disconnected, this,
                         &TcpTransport::onEndOfStream),
    };
    if (socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &TcpTransport::onReadyRead, Qt::QueuedConnection);
    }
}

void TcpTransport::onReadyRead() {
    QPointer<TcpTransport> self(this);
    QTcpSocket* socket = m_socket.data();
    if (!socket) {
        return;
    }
    const QByteArray chunk = socket->readAll();
    const auto messages = m_framer->addBytes(chunk);
    for (const auto& message : messages) {
        qCDebug(lcTransport).noquote()
            << "Data from " + endpointText() + ": " + message->toString();
        if (!publish(message) || m_socket != socket) {
            return;  // a listener destroyed or closed the transport
        }
    }
    if (const auto error = m_framer->streamError()) {
        // The stream lost its alignment and cannot recover by itself: end the
        // connection so that the owner reconnects and starts from a fresh stream.
        qCWarning(lcTransport).noquote()
            << "Closing the connection to " + endpointText() + ": " + *error;
        onEndOfStream();
        return;
    }
    watchIncompleteMessage();
}

void TcpTransport::watchIncompleteMessage() {
    const std::optional<quint64> incomplete = m_framer->incompleteMessage();
    if (incomplete == m_watchedMessage) {
        return;  // still the same message, or still none: its clock keeps running
    }
    m_watchedMessage = incomplete;
    if (incomplete) {
        m_incompleteTimer.start(kIncompleteMessageLimit);
    } else {
        m_incompleteTimer.stop();
    }
}

void TcpTransport::onIncompleteMessageTimeout() {
    if (!m_socket || !m_watchedMessage || m_framer->incompleteMessage() != m_watchedMessage) {
        return;
    }
    // Devices write a message in one go; one that stays incomplete this long
    // had a wrong length in its header, and the messages behind it would be
    // swallowed by it. Start again from a fresh stream.
    qCWarning(lcTransport).noquote() << "Closing the connection to " + endpointText() +
                                            ": a message has stayed incomplete for " +
                                            QString::number(kIncompleteMessageLimit.count()) +
                                            " ms";
    onEndOfStream();
}

void TcpTransport::onSocketError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // Qt reports the peer's normal end of stream as an error as well; it is
        // handled as the end of the stream when the socket disconnects.
        return;
    }
    QPointer<TcpTransport> self(this);
    QTcpSocket* socket = m_socket.data();
    const QString text = socket ? socket->errorString() : QString();
    qCDebug(lcTransport).noquote() << "Error occurred on " + endpointText() + ". " + text;
    if (auto callback = m_callbacks.onError) {
        callback(text);
        if (!self || m_socket != socket || !socket) {
            return;
        }
    }
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::NetworkError ||
        socket->state() != QAbstractSocket::ConnectedState) {
        // The system gave up on the peer (the liveness probes or a send went
        // unanswered) and the connection is gone, whether or not Qt goes on to
        // report it closed: end it here, once, so the owner reconnects.
        qCWarning(lcTransport).noquote() << "Connection to " + endpointText() + " lost: " + text;
        onEndOfStream();
    }
}

void TcpTransport::onEndOfStream() {
    QPointer<TcpTransport> self(this);
    // Cancel the subscription first so the end is handled once.
    cancelSubscription();
    stopWatchingIncompleteMessage();
    if (auto callback = m_callbacks.onDisconnected) {
        callback();
        if (!self) {
            return;
        }
    }
    qCDebug(lcTransport).noquote() << "Disconnected from " + endpointText();
    closeStepsDetached();
}

QCoro::Task<void> TcpTransport::disconnect() {
    qCDebug(lcTransport).noquote() << "Disconnecting from " + endpointText();
    co_await closeSteps();
}

QCoro::Task<void> TcpTransport::closeSteps() {
    cancelSubscription();
    stopWatchingIncompleteMessage();
    // The framer is reset before the close is awaited: with the subscription
    // cancelled no byte reaches it any more, and the transport need not be
    // alive when the close ends. The socket is taken out at once, so a second
    // close running meanwhile finds nothing to close.
    m_framer->reset();
    return closeSocket(std::exchange(m_socket, nullptr));
}

void TcpTransport::stopWatchingIncompleteMessage() {
    m_incompleteTimer.stop();
    m_watchedMessage.reset();
}

void TcpTransport::cancelSubscription() {
    for (const auto& connection : std::exchange(m_subscription, {})) {
        QObject::disconnect(connection);
    }
}

QCoro::Task<void> TcpTransport::closeStepsDetached() {
    const QString endpoint = endpointText();
    try {
        co_await closeSteps();
    } catch (const std::exception& error) {
        qCWarning(lcTransport).noquote()
            << "Closing " + endpoint + " failed: " + QString::fromUtf8(error.what());
    }
}

void TcpTransport::send(const QByteArray& bytes) {
    qCDebug(lcTransport).noquote() << "Data to " + endpointText();
    if (m_socket) {
        m_socket->write(bytes);
    }
}

}  // namespace tavik
