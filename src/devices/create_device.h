#pragma once

#include "devices/device_status.h"
#include "devices/tavik_device.h"
#include "discovery/device_info.h"

namespace tavik {

class AppDiagnostics;

// Builds the device for a record, by the record's device type:
//  - et: an EtTavikDevice over TCP (the stream framer, requests answered within 5000 ms) or
//    UDP (to the record's UDP port, 1000 ms per request);
//  - secondaryEt: a SecondaryEtTavikDevice over TCP to the record's endpoint, whatever the
//    transport type;
//  - server: a ServerTavikDevice over TCP to the record's endpoint;
//  - vqw: NotImplementedFailure "Unsupported device".
// An et record over udp without UDP port fails with ArgumentError "EtTavikDevice can't be
// created with udp transport without valid udp port value". diagnostics (may be null) gets
// the received data bytes and the last device that began to connect.
//
// The device is deleted on the event loop once its last owner lets go, so that an owner may
// drop it from inside one of its own socket or status callbacks.
[[nodiscard]] TavikDevicePtr createDevice(
    const TavikDeviceInfo& info,
    TavikDeviceNetworkTransportType transportType = TavikDeviceNetworkTransportType::tcp,
    AppDiagnostics* diagnostics = nullptr);

}  // namespace tavik
