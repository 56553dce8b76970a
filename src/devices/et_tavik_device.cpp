/*
 * Republishes the controller's shots as bare hits on the device's own stream and passes the blink
 * request on to the controller.
 */
#include "devices/et_tavik_device.h"

namespace tavik {

// The base class owns the controller; m_etController only borrows it, read back because the
// parameter has been moved from.
EtTavikDevice::EtTavikDevice(IpDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                             std::unique_ptr<EtV1TransportController> controller,
                             AppDiagnostics* diagnostics)
    : TavikDevice(std::move(info), std::move(transport), std::move(controller), diagnostics),
      m_etController(static_cast<EtV1TransportController*>(&this->controller())) {
    // Take the controller's shots only while someone listens, so that none is lost before
    // the first listener comes.
    m_shotEvents.setOnFirstListener([this] {
        m_controllerShots = m_etController->shots().listen([this](const EtShot& shot) {
            m_shotEvents.emit(ShotEvent{shot.x, shot.y, static_cast<std::int64_t>(shot.time)});
        });
    });
    m_shotEvents.setOnLastListenerGone([this] { m_controllerShots.cancel(); });
}

EtTavikDevice::~EtTavikDevice() {
    // m_controllerShots is destroyed before m_shotEvents; with the hook cleared, a listener
    // leaving that late cannot reach the dead subscription.
    m_shotEvents.setOnLastListenerGone({});
    m_controllerShots.cancel();
}

QCoro::Task<void> EtTavikDevice::blinkBacklight() {
    co_await m_etController->sendRequest(blinkBacklightRequest());
}

}  // namespace tavik
