/*
 * Passes holder states to the page and list models and turns the models' commands back into holder
 * events. Each follow overload keeps its subscription in a member of its own, so following another
 * holder of the same kind replaces the earlier one.
 */
#include "ui/shooting/shooting_screen_feed.h"

#include "devices/device_connection_holder.h"
#include "session/session_holder.h"
#include "settings/display_settings_holder.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shot_list_model.h"

namespace tavik {

ShootingScreenFeed::ShootingScreenFeed(ShootingPageModel& page, ShotListModel& list)
    : m_page(page), m_list(list) {}

void ShootingScreenFeed::follow(SessionHolder& holder) {
    // Page and list get the same session state in one call, the page first.
    m_session = holder.watch([this](const SessionHolderState& state) {
        m_page.setSessionState(state.session);
        m_list.setSessionState(state.session);
    });
}

void ShootingScreenFeed::follow(DisplaySettingsHolder& holder) {
    m_display = holder.watch(
        [this](const DisplaySettingsState& state) { m_page.setDisplaySettings(state); });
}

void ShootingScreenFeed::follow(DeviceConnectionHolder& holder) {
    m_device = holder.watch(
        [this](const DeviceConnectionState& state) { m_page.setDevice(currentDeviceOf(state)); });
}

ShootingCommands ShootingScreenFeed::commandsFor(SessionHolder& session,
                                                 DisplaySettingsHolder& display) {
    // The holders are captured by reference, so they have to outlive the returned commands.
    return {[&session](const SessionHolderEvent& event) { session.add(event); },
            [&display](const DisplaySettingsEvent& event) { display.add(event); }};
}

}  // namespace tavik
