#pragma once

#include <cstdint>

#include "core/event_stream.h"
#include "devices/session_control_event.h"
#include "devices/tavik_device.h"
#include "protocol/lane_transport_controller.h"
#include "targets/shot_event.h"

namespace tavik {

// One lane of a lane server, reached over TCP with the JSON lane protocol. Its status follows
// the lane's target as the server reports it; it publishes the lane's scored shots and the
// session operations the server asks for.
class SecondaryEtTavikDevice final : public TavikDevice {
    Q_OBJECT
public:
    SecondaryEtTavikDevice(TavikDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                           std::unique_ptr<LaneTransportController> controller,
                           AppDiagnostics* diagnostics);
    ~SecondaryEtTavikDevice() override;

    // Registers the lane (connectedNotReady), then asks the server whether the lane's target
    // is connected (ready).
    QCoro::Task<void> initialize() override;
    // Stops listening to the lane's messages first, then closes the transport.
    QCoro::Task<void> disconnect() override;

    // Broadcast: a shot that comes while nobody listens is lost.
    [[nodiscard]] EventStream<ScoredShotEvent>& shotEvents() { return m_shotEvents; }
    // Broadcast: match, newSession, setShooterData and setTarget.
    [[nodiscard]] EventStream<SessionControlEvent>& controlEvents() { return m_controlEvents; }

    [[nodiscard]] LaneTransportController& laneController() { return *m_laneController; }
    [[nodiscard]] std::int64_t lane() const { return m_laneController->lane(); }

private:
    // True for a record of this device's lane; logs and refuses any other.
    [[nodiscard]] bool isOwnLane(std::int64_t named, const QString& what) const;
    void onEvent(const LaneEventRecord& event);
    void onData(const LaneDataRecord& record);
    void onSession(const LaneSessionRecord& record);

    LaneTransportController* m_laneController;
    EventStream<ScoredShotEvent> m_shotEvents;
    EventStream<SessionControlEvent> m_controlEvents;
    Subscription m_eventSubscription;
    Subscription m_dataSubscription;
};

}  // namespace tavik
