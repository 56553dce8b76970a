#pragma once

#include "core/observable_value.h"
#include "discovery/device_info.h"

namespace tavik {

// Anything that offers a list of discovered devices. A source replays its current
// list to each new observer, starts discovering on its first observer and stops
// when the last one leaves.
class DiscoverySource {
public:
    virtual ~DiscoverySource() = default;
    [[nodiscard]] virtual ObservableValue<DeviceInfoList>& deviceList() = 0;
};

}  // namespace tavik
