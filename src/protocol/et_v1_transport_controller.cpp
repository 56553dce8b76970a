/*
 * Sends requests to a target, waits for their answers and sorts the packets that come in.
 * sendRequest() emits the encoded bytes on m_outgoing and waits on m_answers, which handlePacket()
 * feeds; data packets go to the diagnostics and, when they are shots, to m_shots. The first answer
 * packet completes the waiting request whatever its code, so requests must follow one another. The
 * handshake and initialize() are chains of such requests, and they check between steps that the
 * controller still exists.
 */
#include "protocol/et_v1_transport_controller.h"

#include <QPointer>

#include "core/completer.h"
#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

namespace {

// Checks an answer against its request; a mismatch is only logged and the
// answer is used as it is.
void checkAnswer(const DeviceRequest& request, const IPDeviceDataPacket& answer) {
    if (answer.isTcp() && (answer.requestType() & 0x80) == 0) {
        qCDebug(lcProtocol).noquote()
            << "invalid answer requestType " + QString::number(answer.requestType());
    }
    if (answer.code() != request.code) {
        qCDebug(lcProtocol).noquote() << "invalid answer to request " +
                                             QString::number(answer.code()) + "expected " +
                                             QString::number(request.code);
    }
    if (answer.length() != request.answerLength) {
        qCDebug(lcProtocol).noquote() << "unexpected request answer length " +
                                             QString::number(answer.length()) + "expected " +
                                             QString::number(request.answerLength);
    }
}

// A QPointer turns null when its object is destroyed, which can happen while a coroutine is
// suspended. Call this after a co_await and before the next use of a member.
void ensureAlive(const QPointer<EtV1TransportController>& self) {
    if (!self) {
        // The device dropped its controller; nothing can be sent any more.
        throw TransportNotConnected();
    }
}

}  // namespace

EtV1TransportController::EtV1TransportController(RequestEncoder encoder,
                                                 std::optional<int> requestTimeoutMs,
                                                 AppDiagnostics* diagnostics, AccessLevelKey key,
                                                 QObject* parent)
    : TransportController(parent),
      m_encoder(std::move(encoder)),
      m_requestTimeoutMs(requestTimeoutMs),
      m_diagnostics(diagnostics),
      m_key(key) {}

std::unique_ptr<EtV1TransportController> EtV1TransportController::forTcp(
    AppDiagnostics* diagnostics, AccessLevelKey key) {
    // Without a timeout of its own, sendRequest() falls back to kDefaultRequestTimeoutMs, while
    // requestTimeout() reports no value.
    return std::make_unique<EtV1TransportController>(&encodeTcpRequest, std::nullopt, diagnostics,
                                                     key);
}

std::unique_ptr<EtV1TransportController> EtV1TransportController::forUdp(
    AppDiagnostics* diagnostics, AccessLevelKey key) {
    return std::make_unique<EtV1TransportController>(&encodeUdpRequest, kUdpRequestTimeoutMs,
                                                     diagnostics, key);
}

void EtV1TransportController::handlePacket(const DeviceDataPacketPtr& packet) {
    // The cast also gives null for an empty packet pointer, so that ends in the same ArgumentError
    // as a packet of another kind.
    const auto* binary = dynamic_cast<const IPDeviceDataPacket*>(packet.get());
    if (!binary) {
        throw ArgumentError("EtV1TransportController supports only IPDeviceDataPacket");
    }
    switch (binary->type()) {
        case IpPacketType::cmdAnswer:
            // Completes the wait in sendRequest(). The type was checked above, and the static_cast
            // there relies on it.
            m_answers.emit(packet);
            break;
        case IpPacketType::data:
            handleDataPacket(*binary);
            break;
        case IpPacketType::event:
            break;
        case IpPacketType::cmd:
        case IpPacketType::debug:
            qCDebug(lcProtocol).noquote() << "unknown ip packet type " + toString(binary->type()) +
                                                 " length " + QString::number(binary->length());
            break;
    }
}

void EtV1TransportController::handleDataPacket(const IPDeviceDataPacket& packet) {
    // Captured before the checks below, so skipped and too short data packets are in the
    // diagnostics as well.
    if (m_diagnostics) {
        m_diagnostics->appendBytes(packet.headerBytes());
        m_diagnostics->appendBytes(packet.payload().toByteArray());
    }
    if (packet.code() != static_cast<quint8>(EtDataPacketType::shot)) {
        qCDebug(lcProtocol).noquote() << "Skip non-shot data message " + packet.toString();
        return;
    }
    // The stream framer accepts any declared length, even 0, so a shot packet can be too short to
    // decode. It is dropped alone and later packets are still handled.
    if (packet.payload().size() < kShotPayloadSize) {
        qCWarning(lcProtocol).noquote()
            << "Dropping a shot packet with " + QString::number(packet.payload().size()) +
                   " payload bytes, fewer than " + QString::number(kShotPayloadSize);
        return;
    }
    m_shots.emit(decodeShotPayload(packet.payload()));
}

// The request is taken by value because the coroutine still reads it after the wait, when a
// caller's object could be gone. No member is used after the wait either, since the controller may
// have been destroyed by then; keep it that way or add a check.
QCoro::Task<DeviceRequest> EtV1TransportController::sendRequest(DeviceRequest request) {
    if (!m_outgoing.hasListener()) {
        throw TransportNotConnected();
    }
    qCDebug(lcProtocol).noquote() << "Sending request to transport: " + request.toString();

    const int timeoutMs = m_requestTimeoutMs.value_or(kDefaultRequestTimeoutMs);
    // Listen before sending, in the same step, so an answer cannot slip past.
    Completer<DeviceDataPacketPtr> answer;
    Subscription listening = m_answers.listen(
        [answer](const DeviceDataPacketPtr& packet) mutable { answer.complete(packet); });
    // Ends the wait as soon as the connection is over, instead of letting it run until the
    // timeout.
    Subscription abandoning = m_connectionOver.listen(
        [answer](bool) mutable { answer.failWith(TransportNotConnected()); });
    answer.failAfter(std::chrono::milliseconds(timeoutMs), [timeoutMs] {
        return std::make_exception_ptr(
            TimeoutFailure(QStringLiteral("DeviceRequest timed out %1 msec").arg(timeoutMs)));
    });
    m_outgoing.emit(m_encoder(request));

    DeviceDataPacketPtr packet;
    // Only a timeout is logged here; TransportNotConnected passes straight to the caller.
    try {
        packet = co_await answer;
    } catch (const TimeoutFailure& failure) {
        qCDebug(lcProtocol).noquote() << failure.text();
        throw;
    }
    // The request has its answer, so a later answer packet must not reach this listener.
    listening.cancel();

    // Only the controller's own dispatch publishes answers, always binary ones.
    const auto& binary = static_cast<const IPDeviceDataPacket&>(*packet);
    // Compared with the original request, before the copy below takes over the answer's values.
    checkAnswer(request, binary);
    DeviceRequest answered = request;
    answered.result = binary.result();
    // A negative result does not throw; the caller finds it in succeeded. The steps of
    // initialize() do not look at it and go on to the next request.
    answered.succeeded = answered.result >= 0;
    const QByteArrayView payload = binary.payload();
    // The answer's data replaces the buffer that was sent. The declared length can exceed the
    // bytes present, and first() must not go past the end: length 16 with 12 payload bytes copies
    // 12. An answer without data leaves an empty buffer, not an absent one.
    answered.buffer =
        payload.first(std::min<qsizetype>(binary.length(), payload.size())).toByteArray();
    qCDebug(lcProtocol).noquote() << "Received answer to request " + answered.toString();
    co_return answered;
}

QCoro::Task<void> EtV1TransportController::accessLevelHandshake() {
    QPointer<EtV1TransportController> self(this);
    // The order is fixed, as the response is computed from the challenge in this answer.
    const DeviceRequest read = co_await sendRequest(accessLevelReadRequest());
    const quint32 challenge = accessLevelChallenge(read);
    // m_key and sendRequest() below belong to the controller, so it must still exist here.
    ensureAlive(self);
    co_await sendRequest(accessLevelWriteRequest(accessLevelResponse(challenge, m_key)));
}

QCoro::Task<void> EtV1TransportController::initialize() {
    // Taken before the first co_await, while the controller is known to exist; the pointer lives
    // in the coroutine frame and follows it from there.
    QPointer<EtV1TransportController> self(this);
    co_await accessLevelHandshake();
    ensureAlive(self);
    co_await sendRequest(request81());
    ensureAlive(self);
    co_await sendRequest(request80());
    ensureAlive(self);
    co_await sendRequest(request84());
}

QCoro::Task<void> EtV1TransportController::close() {
    // Nothing of the controller is used after this wait, so no check is needed.
    co_await sendRequest(request81());
}

}  // namespace tavik
