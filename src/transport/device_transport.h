#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

#include "core/event_stream.h"
#include "transport/device_data_packet.h"

namespace tavik {

// One socket to one device endpoint: a send operation for raw bytes and a
// broadcast stream of complete incoming messages. The transport knows nothing
// about requests, answers or shots; a transport controller gives the messages
// their meaning. connect() and disconnect() hide QObject's members of the same
// name, so implementations call QObject::connect explicitly.
class DeviceTransport : public QObject {
    Q_OBJECT
public:
    using OnConnected = std::function<void()>;
    using OnDisconnected = std::function<void()>;
    using OnError = std::function<void(const QString& error)>;

    DeviceTransport(QHostAddress host, quint16 port, QObject* parent = nullptr);
    ~DeviceTransport() override;

    // Completes once the socket is usable; fails with ConnectionFailure when it
    // cannot be opened. onConnected runs when the socket is open, onDisconnected
    // when the connection ends, onError for each error reported after connecting.
    // Connecting a connected transport closes the old socket first.
    virtual QCoro::Task<void> connect(OnConnected onConnected, OnDisconnected onDisconnected,
                                      OnError onError, std::chrono::milliseconds timeout) = 0;
    // Closes the socket; safe to call when not connected.
    virtual QCoro::Task<void> disconnect() = 0;
    // Writes the bytes when a socket is open; drops them silently otherwise.
    virtual void send(const QByteArray& bytes) = 0;

    [[nodiscard]] virtual bool isConnected() const = 0;

    // Complete incoming messages in arrival order; delivered to the listeners of
    // the moment and dropped when nobody listens.
    [[nodiscard]] EventStream<DeviceDataPacketPtr>& packets() { return m_packets; }

    [[nodiscard]] const QHostAddress& host() const { return m_host; }
    [[nodiscard]] quint16 port() const { return m_port; }

protected:
    // "host:port" as the trace lines write it.
    [[nodiscard]] QString endpointText() const;
    // Publishes one message; a failing listener is logged, never thrown into the
    // socket's event handler. Returns false when the transport was destroyed
    // by a listener.
    bool publish(const DeviceDataPacketPtr& packet);

    struct Callbacks {
        OnConnected onConnected;
        OnDisconnected onDisconnected;
        OnError onError;
    };
    Callbacks m_callbacks;

    // The shared end of a successful connect: stores the open socket and the
    // callbacks, reports the connection, logs "Connected to <shown>:<port>" and
    // starts listening to the socket. Stops after the report when onConnected
    // destroyed the transport or replaced the socket.
    template <typename Socket>
    void adoptSocket(QPointer<Socket>& slot, Socket* socket, Callbacks callbacks,
                     const QHostAddress& shown) {
        slot = socket;
        m_callbacks = std::move(callbacks);
        QPointer<DeviceTransport> self(this);
        if (auto callback = m_callbacks.onConnected) {
            callback();
            if (!self || slot != socket) {
                return;
            }
        }
        logConnected(shown);
        subscribe();
    }

    // Connects the transport's handlers to the socket just stored.
    virtual void subscribe() = 0;

private:
    void logConnected(const QHostAddress& shown) const;

    QHostAddress m_host;
    quint16 m_port;
    EventStream<DeviceDataPacketPtr> m_packets;
};

}  // namespace tavik
