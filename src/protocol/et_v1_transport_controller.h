#pragma once

#include <memory>
#include <optional>

#include "core/app_diagnostics.h"
#include "core/event_stream.h"
#include "protocol/access_level.h"
#include "protocol/device_request.h"
#include "protocol/et_shot.h"
#include "protocol/et_v1_packet.h"
#include "protocol/et_v1_request_encoding.h"
#include "transport/transport_controller.h"

namespace tavik {

// Drives an electronic target over the binary protocol, over TCP or UDP:
// dispatches incoming packets (answers to the waiting request, shots to the
// shots stream, every data packet into the diagnostics capture), sends
// requests and waits for their answers, and runs the access-level handshake
// and the initialisation and close sequences.
class EtV1TransportController final : public TransportController {
    Q_OBJECT
public:
    static constexpr int kDefaultRequestTimeoutMs = 5000;
    static constexpr int kUdpRequestTimeoutMs = 1000;

    // diagnostics may be null, then nothing is captured.
    EtV1TransportController(RequestEncoder encoder, std::optional<int> requestTimeoutMs,
                            AppDiagnostics* diagnostics, AccessLevelKey key = buildAccessLevelKey(),
                            QObject* parent = nullptr);

    // The TCP form: TCP request encoding, the engine's 5000 ms default.
    [[nodiscard]] static std::unique_ptr<EtV1TransportController> forTcp(
        AppDiagnostics* diagnostics, AccessLevelKey key = buildAccessLevelKey());
    // The UDP form: datagram request encoding, 1000 ms per request.
    [[nodiscard]] static std::unique_ptr<EtV1TransportController> forUdp(
        AppDiagnostics* diagnostics, AccessLevelKey key = buildAccessLevelKey());

    void handlePacket(const DeviceDataPacketPtr& packet) override;
    // Access-level handshake, then requests 0x81, 0x80 and 0x84, each after the previous answer.
    QCoro::Task<void> initialize() override;
    // Request 0x81.
    QCoro::Task<void> close() override;

    // Sends the request and returns it answered by the next answer packet.
    // Fails with TransportNotConnected when no transport is wired (nothing is
    // sent) and with TimeoutFailure when no answer comes in time. Callers send
    // one request at a time: the engine has no request identifiers.
    QCoro::Task<DeviceRequest> sendRequest(DeviceRequest request);
    // Reads the challenge and writes the TEA response.
    QCoro::Task<void> accessLevelHandshake();

    // Decoded shots in arrival order; buffered until the device listens.
    [[nodiscard]] SingleListenerStream<EtShot>& shots() { return m_shots; }
    [[nodiscard]] std::optional<int> requestTimeout() const { return m_requestTimeoutMs; }

private:
    void handleDataPacket(const IPDeviceDataPacket& packet);

    RequestEncoder m_encoder;
    std::optional<int> m_requestTimeoutMs;
    AppDiagnostics* m_diagnostics;
    AccessLevelKey m_key;
    SingleListenerStream<EtShot> m_shots;
};

}  // namespace tavik
