#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "transport/device_transport.h"
#include "transport/message_framer.h"

namespace tavik {

// TCP client to one device; received bytes are cut into messages by the framer
// it owns (EtV1StreamFramer for targets, JsonLineFramer for lane servers).
class TcpTransport final : public DeviceTransport {
    Q_OBJECT
public:
    // How long the close steps wait for the peer to acknowledge the close
    // before the socket is aborted.
    static constexpr std::chrono::milliseconds kCloseWait{1000};
    // How long a message may stay incomplete after its first byte arrived
    // before the stream counts as broken and the connection is closed.
    static constexpr std::chrono::milliseconds kIncompleteMessageLimit{2000};

    TcpTransport(QHostAddress host, quint16 port, std::unique_ptr<MessageFramer> framer,
                 QObject* parent = nullptr);
    ~TcpTransport() override;

    QCoro::Task<void> connect(OnConnected onConnected, OnDisconnected onDisconnected,
                              OnError onError, std::chrono::milliseconds timeout) override;
    QCoro::Task<void> disconnect() override;
    void send(const QByteArray& bytes) override;

    [[nodiscard]] bool isConnected() const override { return !m_socket.isNull(); }
    // A message has begun and its time limit runs.
    [[nodiscard]] bool hasIncompleteMessage() const { return m_watchedMessage.has_value(); }
    [[nodiscard]] const MessageFramer& framer() const { return *m_framer; }

private:
    void subscribe() override;
    void onReadyRead();
    void watchIncompleteMessage();
    void onIncompleteMessageTimeout();
    void stopWatchingIncompleteMessage();
    void onSocketError(QAbstractSocket::SocketError error);
    void onEndOfStream();
    void cancelSubscription();
    QCoro::Task<void> closeSteps();
    QCoro::Task<void> closeStepsDetached();

    std::unique_ptr<MessageFramer> m_framer;
    // Sockets have no parent: a socket being closed belongs to the close steps,
    // so destroying the transport never destroys a socket under a waiting step.
    QPointer<QTcpSocket> m_socket;
    std::vector<QMetaObject::Connection> m_subscription;
    // The incomplete message being timed, by its number in the stream.
    std::optional<quint64> m_watchedMessage;
    QTimer m_incompleteTimer;
};

}  // namespace tavik
