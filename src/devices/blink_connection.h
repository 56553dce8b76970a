#pragma once

#include <qcoro/qcorotask.h>

#include "discovery/device_info.h"
#include "discovery/discovery_aggregator.h"

namespace tavik {

class AppDiagnostics;

// The blink connections the discovery aggregator keeps: a target device over UDP, created
// with createDevice, never initialised.
[[nodiscard]] BlinkDeviceFactory makeBlinkDeviceFactory(AppDiagnostics* diagnostics);

// Makes the searched target of record blink its backlight through the aggregator's blink
// connections. A record that is not a searched target fails with ArgumentError; one that
// cannot blink is ignored; one without UDP port fails with "No valid udp port value".
QCoro::Task<void> blinkBacklightThrough(DiscoveryAggregator& discovery, TavikDeviceInfo record);

}  // namespace tavik
