#pragma once

#include "core/event_stream.h"
#include "devices/tavik_device.h"
#include "protocol/et_v1_transport_controller.h"
#include "targets/shot_event.h"

namespace tavik {

// An electronic target reached directly over TCP or UDP, speaking the binary protocol.
class EtTavikDevice final : public TavikDevice {
    Q_OBJECT
public:
    EtTavikDevice(IpDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                  std::unique_ptr<EtV1TransportController> controller, AppDiagnostics* diagnostics);
    ~EtTavikDevice() override;

    // The target's shots as bare hits. The controller keeps the shots that come while nobody
    // listens here and hands them over to the first listener.
    [[nodiscard]] EventStream<ShotEvent>& shotEvents() { return m_shotEvents; }

    // Sends the blink backlight request and completes when the target has answered it.
    QCoro::Task<void> blinkBacklight();

    [[nodiscard]] EtV1TransportController& etController() { return *m_etController; }

private:
    EtV1TransportController* m_etController;
    EventStream<ShotEvent> m_shotEvents;
    Subscription m_controllerShots;
};

}  // namespace tavik
