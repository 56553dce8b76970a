#pragma once

#include "core/service_registry.h"

namespace tavik {

class DeviceConnectionHolder;
class DeviceListHolder;
class DisplaySettingsHolder;
class SessionHolder;
class SettingsHolder;

// The state holders as the screens get them. The lazy ones are built on their first request,
// and that request also sends their start events: to the session holder WatchSession and
// then LoadLastTarget, to the connection holder WatchConnection. Later requests return the
// same holder and send nothing.
[[nodiscard]] SettingsHolder& provideSettingsHolder(ServiceRegistry& registry);
[[nodiscard]] DisplaySettingsHolder& provideDisplaySettingsHolder(ServiceRegistry& registry);
[[nodiscard]] SessionHolder& provideSessionHolder(ServiceRegistry& registry);
[[nodiscard]] DeviceConnectionHolder& provideDeviceConnectionHolder(ServiceRegistry& registry);
[[nodiscard]] DeviceListHolder& provideDeviceListHolder(ServiceRegistry& registry);

}  // namespace tavik
