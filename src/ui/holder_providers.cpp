/*
 * Fetches each holder from the registry. For the session and connection holders, the registry is
 * asked whether the holder exists before it is fetched, so start events go out only when the call
 * here is the one that builds it.
 */
#include "ui/holder_providers.h"

#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "session/session_holder.h"
#include "settings/display_settings_holder.h"
#include "settings/settings_holder.h"

namespace tavik {

SettingsHolder& provideSettingsHolder(ServiceRegistry& registry) {
    return registry.get<SettingsHolder>();
}

DisplaySettingsHolder& provideDisplaySettingsHolder(ServiceRegistry& registry) {
    return registry.get<DisplaySettingsHolder>();
}

SessionHolder& provideSessionHolder(ServiceRegistry& registry) {
    // Must be read before get(), which builds the holder; read afterwards, it would always say
    // built and neither event would be sent.
    const bool first = !registry.isBuilt<SessionHolder>();
    SessionHolder& holder = registry.get<SessionHolder>();
    if (first) {
        // Subscribed before the restore, so the restored session reaches the screens.
        holder.add(WatchSession{});
        holder.add(LoadLastTarget{});
    }
    return holder;
}

DeviceConnectionHolder& provideDeviceConnectionHolder(ServiceRegistry& registry) {
    const bool first = !registry.isBuilt<DeviceConnectionHolder>();
    DeviceConnectionHolder& holder = registry.get<DeviceConnectionHolder>();
    if (first) {
        holder.add(WatchConnection{});
    }
    return holder;
}

DeviceListHolder& provideDeviceListHolder(ServiceRegistry& registry) {
    return registry.get<DeviceListHolder>();
}

}  // namespace tavik
