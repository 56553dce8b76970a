#pragma once

#include <functional>

#include "session/session_holder.h"
#include "settings/display_settings_holder.h"

namespace tavik {

// Where the shooting page's view models send what the user asks for. In the program these
// add the events to the SessionHolder and the DisplaySettingsHolder; tests record them. An
// empty function drops its events.
struct ShootingCommands {
    std::function<void(SessionHolderEvent)> session;
    std::function<void(DisplaySettingsEvent)> displaySettings;

    void send(SessionHolderEvent event) const {
        if (session) {
            session(std::move(event));
        }
    }
    void send(DisplaySettingsEvent event) const {
        if (displaySettings) {
            displaySettings(std::move(event));
        }
    }
};

}  // namespace tavik
