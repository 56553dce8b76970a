#pragma once

#include "core/subscription.h"
#include "ui/shooting/shooting_commands.h"

namespace tavik {

class DeviceConnectionHolder;
class DisplaySettingsHolder;
class SessionHolder;
class ShootingPageModel;
class ShotListModel;

// Connects the shooting page's view models to the program's state holders: every state of a
// followed holder goes to the models (the current one at once), for as long as the feed
// lives. The models themselves know no holders, so tests can feed them hand-built states.
class ShootingScreenFeed {
public:
    ShootingScreenFeed(ShootingPageModel& page, ShotListModel& list);

    void follow(SessionHolder& holder);
    void follow(DisplaySettingsHolder& holder);
    void follow(DeviceConnectionHolder& holder);

    // The commands of the models as events of the holders.
    [[nodiscard]] static ShootingCommands commandsFor(SessionHolder& session,
                                                      DisplaySettingsHolder& display);

private:
    ShootingPageModel& m_page;
    ShotListModel& m_list;
    Subscription m_session;
    Subscription m_display;
    Subscription m_device;
};

}  // namespace tavik
