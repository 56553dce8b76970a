/*
 * Keeps the devices found by the discovery as a state that is either running or stopped. Starting
 * a search subscribes to the discovery's list, and each list delivered replaces the one before;
 * stopping ends the subscription. A blink request goes through the discovery and leaves the state
 * alone.
 */
#include "devices/device_list_holder.h"

#include "devices/blink_connection.h"
#include "discovery/discovery_aggregator.h"

namespace tavik {

namespace {

QString namesOf(const DeviceInfoList& devices) {
    QStringList names;
    for (const TavikDeviceInfo& info : devices) {
        names << nameOf(info);
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

const DeviceInfoList& devicesOf(const DeviceListState& state) {
    // The explicit return type matters: without it the lambda would return a copy. The reference
    // is valid only as long as the state passed in.
    return std::visit([](const auto& s) -> const DeviceInfoList& { return s.devices; }, state);
}

DeviceListHolder::DeviceListHolder(DiscoveryAggregator& discovery)
    : StateHolder(QStringLiteral("DeviceListHolder"), DeviceSearchStopped{}),
      m_discovery(discovery) {}

QCoro::Task<void> DeviceListHolder::handle(DeviceListEvent event) {
    if (std::holds_alternative<StartDeviceSearch>(event)) {
        // Emitted before observing, since the list replayed by observe would otherwise be
        // overwritten with an empty one.
        emitState(DeviceSearchRunning{});
        // The current list comes at once, then every new one.
        m_search = m_discovery.deviceList().observe(
            [this](const DeviceInfoList& devices) { emitState(DeviceSearchRunning{devices}); });
    } else if (std::holds_alternative<StopDeviceSearch>(event)) {
        // Cancelled first, so that no later list can turn the stopped state back into a running
        // one.
        m_search.cancel();
        emitState(DeviceSearchStopped{devicesOf(state())});
    } else {
        co_await blinkBacklightThrough(m_discovery, std::get<BlinkBacklight>(event).info);
    }
}

QString DeviceListHolder::describeEvent(const DeviceListEvent& event) const {
    if (std::holds_alternative<StartDeviceSearch>(event)) {
        return QStringLiteral("StartDeviceSearch");
    }
    if (std::holds_alternative<StopDeviceSearch>(event)) {
        return QStringLiteral("StopDeviceSearch");
    }
    return QStringLiteral("BlinkBacklight(%1)").arg(nameOf(std::get<BlinkBacklight>(event).info));
}

QString DeviceListHolder::describeState(const DeviceListState& state) const {
    const QString kind = std::holds_alternative<DeviceSearchRunning>(state)
                             ? QStringLiteral("DeviceSearchRunning")
                             : QStringLiteral("DeviceSearchStopped");
    // An empty list gives "DeviceSearchRunning[]", and two devices A and B give
    // "DeviceSearchRunning[A, B]".
    return kind + QStringLiteral("[") + namesOf(devicesOf(state)) + QStringLiteral("]");
}

}  // namespace tavik
