#pragma once

#include <variant>

#include "core/state_holder.h"
#include "core/subscription.h"
#include "discovery/device_info.h"

namespace tavik {

class DiscoveryAggregator;

// The search runs (the device search sheet is open) with the list found so far.
struct DeviceSearchRunning {
    DeviceInfoList devices;
    friend bool operator==(const DeviceSearchRunning&, const DeviceSearchRunning&) = default;
};
// The search is stopped; the last list stays.
struct DeviceSearchStopped {
    DeviceInfoList devices;
    friend bool operator==(const DeviceSearchStopped&, const DeviceSearchStopped&) = default;
};

using DeviceListState = std::variant<DeviceSearchRunning, DeviceSearchStopped>;

[[nodiscard]] const DeviceInfoList& devicesOf(const DeviceListState& state);

struct StartDeviceSearch {
    friend bool operator==(const StartDeviceSearch&, const StartDeviceSearch&) = default;
};
struct StopDeviceSearch {
    friend bool operator==(const StopDeviceSearch&, const StopDeviceSearch&) = default;
};
struct BlinkBacklight {
    TavikDeviceInfo info;
    friend bool operator==(const BlinkBacklight&, const BlinkBacklight&) = default;
};

using DeviceListEvent = std::variant<StartDeviceSearch, StopDeviceSearch, BlinkBacklight>;

// Runs the device search while the device search sheet is open and carries the backlight
// blink. Observing the discovery list starts the discovery; letting go stops it unless the
// device manager's look-up still watches.
class DeviceListHolder : public StateHolder<DeviceListState, DeviceListEvent> {
public:
    explicit DeviceListHolder(DiscoveryAggregator& discovery);

protected:
    QCoro::Task<void> handle(DeviceListEvent event) override;
    [[nodiscard]] QString describeEvent(const DeviceListEvent& event) const override;
    [[nodiscard]] QString describeState(const DeviceListState& state) const override;

private:
    DiscoveryAggregator& m_discovery;
    Subscription m_search;
};

}  // namespace tavik
