#pragma once

#include <functional>

#include "session/session_holder.h"
#include "settings/display_settings_holder.h"

namespace tavik {

// Where the shooting page's view models send what the user asks for. In the program these
// add the events to the SessionHolder and the DisplaySettingsHolder; tests record them. An
// empty function drops its events.
struct ShootingCommands {
    std::function<void(const SessionHolderEvent&)> session;
    std::function<void(const DisplaySettingsEvent&)> displaySettings;

    void send(const SessionHolderEvent& event) const {
        if (session) {
            session(event);
        }
    }
    void send(const DisplaySettingsEvent& event) const {
        if (displaySettings) {
            displaySettings(event);
        }
    }
};

}  // namespace tavik
