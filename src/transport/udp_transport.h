#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QUdpSocket>
#include <memory>
#include <vector>

#include "transport/datagram_decoder.h"
#include "transport/device_transport.h"

namespace tavik {

// Datagram client for targets driven over UDP: requests go to host:port from
// an ephemeral local port, and each datagram received from the device's
// address is one message, decoded by the decoder the transport owns.
// Datagrams from any other address are dropped, so that no other host on the
// network can inject messages; the sender port is not checked, since a target
// may answer from another port.
class UdpTransport final : public DeviceTransport {
    Q_OBJECT
public:
    UdpTransport(QHostAddress host, quint16 port, std::unique_ptr<DatagramDecoder> decoder,
                 QObject* parent = nullptr);
    ~UdpTransport() override;

    QCoro::Task<void> connect(OnConnected onConnected, OnDisconnected onDisconnected,
                              OnError onError, std::chrono::milliseconds timeout) override;
    QCoro::Task<void> disconnect() override;
    void send(const QByteArray& bytes) override;

    [[nodiscard]] bool isConnected() const override { return !m_socket.isNull(); }
    // The ephemeral local port while connected, else 0.
    [[nodiscard]] quint16 localPort() const { return m_socket ? m_socket->localPort() : 0; }

private:
    void subscribe() override;
    void logEvent(const char* name) const;
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onEndOfEvents();
    void closeSteps();

    std::unique_ptr<DatagramDecoder> m_decoder;
    QPointer<QUdpSocket> m_socket;
    std::vector<QMetaObject::Connection> m_subscription;
};

}  // namespace tavik
