#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <vector>

#include "core/event_stream.h"
#include "core/subscription.h"
#include "transport/device_data_packet.h"

namespace tavik {

class DeviceTransport;

// Gives the messages of one transport their meaning: consumes incoming
// messages through handlePacket, publishes answers to requests on a broadcast
// stream, and produces request and command bytes on a single-listener stream
// whose only listener is the transport's send. A controller lives as long as
// its device and is re-wired to the same transport on every connection.
class TransportController : public QObject {
    Q_OBJECT
public:
    explicit TransportController(QObject* parent = nullptr) : QObject(parent) {}
    ~TransportController() override = default;

    // Entry for every message the transport delivers. A message of the wrong
    // envelope kind is a programming error and fails with ArgumentError.
    virtual void handlePacket(const DeviceDataPacketPtr& packet) = 0;
    // Protocol start-up after the transport connected.
    virtual QCoro::Task<void> initialize() = 0;
    // Protocol shut-down before the transport disconnects.
    virtual QCoro::Task<void> close() = 0;

    // Bytes to send. Nobody listening means no transport is wired, and requests
    // fail with TransportNotConnected before anything is sent.
    [[nodiscard]] SingleListenerStream<QByteArray>& outgoingBytes() { return m_outgoing; }
    // Answers to requests or commands; each waiting request takes one.
    [[nodiscard]] EventStream<DeviceDataPacketPtr>& answers() { return m_answers; }
    // The connection is over: every request still waiting for its answer fails at once with
    // TransportNotConnected instead of holding its caller until its time-out.
    void abandonRequests() { m_connectionOver.emit(true); }

protected:
    SingleListenerStream<QByteArray> m_outgoing;
    EventStream<DeviceDataPacketPtr> m_answers;
    // Each waiting request listens here; see abandonRequests.
    EventStream<bool> m_connectionOver;
};

// Wires a controller to its transport, before the transport connects: the
// controller's handlePacket listens to the transport's packets and the
// transport's send listens to the controller's outgoing bytes. The device keeps
// both subscriptions and cancels them when the connection ends.
[[nodiscard]] std::vector<Subscription> wireTransport(DeviceTransport& transport,
                                                      TransportController& controller);

}  // namespace tavik
