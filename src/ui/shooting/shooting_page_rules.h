#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "devices/device_connection_holder.h"
#include "discovery/device_info.h"
#include "session/session_holder.h"
#include "session/session_types.h"
#include "settings/display_settings.h"

namespace tavik {

// What the shooting page derives from a session state, rule by rule. Each is pure, so the page
// model only calls them and reports what changed.

// Position in session.series of the series the page shows: the last series while nothing is
// in focus, else the first series holding the shot in focus (the last one when no series holds
// it). None only for a session without series, which newSession never makes.
[[nodiscard]] std::optional<std::size_t> shownSeriesIndex(const Session& session);

// The shots the target view draws: the whole shown series, or in single-shot mode only the shot
// in focus (no shot at all without one).
[[nodiscard]] ShotList shotsOnTarget(const Session& session, std::size_t shownSeries,
                                     ShotDisplayMode mode);

// The face of the shown series.
[[nodiscard]] TargetRef shownTarget(const Session& session, std::size_t shownSeries);

// The totals of the match aggregate; none before the match or before its first shot.
[[nodiscard]] std::optional<ScoreTotals> matchTotals(const Session& session);

// Positions in session.series of the match series, in order.
[[nodiscard]] std::vector<std::size_t> matchSeriesPositions(const Session& session);

// The sighting marker shows while the shown series is the sighting series.
[[nodiscard]] bool sightingMarkerVisible(const Session& session, std::size_t shownSeries);

// Which corner panes show: the score pane whenever a shot is in focus, the series and match
// panes only when, besides, the shown series is a match series.
struct PaneVisibility {
    bool score = false;
    bool seriesAndMatch = false;
    friend bool operator==(const PaneVisibility&, const PaneVisibility&) = default;
};
[[nodiscard]] PaneVisibility paneVisibility(const Session& session, std::size_t shownSeries);

// The start-match button shows while sighting, except for a lane of a lane server, whose
// server starts the match itself.
[[nodiscard]] bool startMatchVisible(bool isMatch, const std::optional<TavikDeviceInfo>& device);

// Whether the current device is a lane of a lane server (device kind secondaryEt).
[[nodiscard]] bool isLaneServerTarget(const std::optional<TavikDeviceInfo>& device);

// The current device's record, if there is a current device.
[[nodiscard]] std::optional<TavikDeviceInfo> currentDeviceOf(const DeviceConnectionState& state);

// The focus move of a key of the page (Qt::Key values): Arrow Up and Down step through the
// shots, Page Up and Down go to series starts and ends, Home and End to the first and last
// shot. None for any other key.
[[nodiscard]] std::optional<SessionHolderEvent> focusMoveForKey(int key);

}  // namespace tavik
