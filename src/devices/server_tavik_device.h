#pragma once

#include "devices/tavik_device.h"
#include "protocol/secondary_et_transport_controller.h"

namespace tavik {

// A lane server itself, connected only to list its lanes; it publishes nothing but its
// status and needs no initialisation.
class ServerTavikDevice final : public TavikDevice {
    Q_OBJECT
public:
    ServerTavikDevice(ServerDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                      std::unique_ptr<SecondaryEtTransportController> controller,
                      AppDiagnostics* diagnostics);

    [[nodiscard]] SecondaryEtTransportController& serverController() { return *m_serverController; }

private:
    SecondaryEtTransportController* m_serverController;
};

}  // namespace tavik
