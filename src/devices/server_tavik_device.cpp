/*
 * Adds to the base device only a typed pointer to the controller, which the base owns; the cast
 * holds because the constructor takes no other controller type.
 */
#include "devices/server_tavik_device.h"

namespace tavik {

ServerTavikDevice::ServerTavikDevice(ServerDeviceInfo info,
                                     std::unique_ptr<DeviceTransport> transport,
                                     std::unique_ptr<SecondaryEtTransportController> controller,
                                     AppDiagnostics* diagnostics)
    : TavikDevice(std::move(info), std::move(transport), std::move(controller), diagnostics),
      m_serverController(static_cast<SecondaryEtTransportController*>(&this->controller())) {}

}  // namespace tavik
