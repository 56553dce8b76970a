/*
 * Turns one session or device state into what the shooting page displays, keeping nothing between
 * calls. shownSeriesIndex comes first: its result is the position that shotsOnTarget, shownTarget,
 * sightingMarkerVisible and paneVisibility take and use without a check, so a caller has to deal
 * with nullopt before calling them. The device rules work from the connection state instead, and
 * focusMoveForKey maps a key to an event without looking at the session.
 */
#include "ui/shooting/shooting_page_rules.h"

#include <Qt>
#include <variant>

#include "core/overloaded.h"

namespace tavik {

namespace {

bool holds(const ShotList& shots, const Shot& shot) {
    // Newest shots are the ones usually in focus: look from the end.
    for (std::size_t i = shots.size(); i > 0; --i) {
        if (shots[i - 1] == shot) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::size_t> shownSeriesIndex(const Session& session) {
    const SeriesList& series = session.series;
    if (series.empty()) {
        return std::nullopt;
    }
    const std::size_t last = series.size() - 1;
    if (!session.currentShot) {
        return last;
    }
    // The shot in focus is nearly always the newest one, the last of the last series that has
    // shots: look there first so that a new shot costs O(1), not a walk over the session. (A
    // shot equal in every field to an older one, time stamp included, is then found in the
    // newer series.)
    const Shot& current = *session.currentShot;
    if (!session.shots.empty() && session.shots.back() == current) {
        // k runs one ahead of the position, so the unsigned counter can stop at 0. Trailing empty
        // series are passed over: with 10, 4 and 0 shots the loop tests position 1 and returns 1
        // when its last shot is the one in focus.
        for (std::size_t k = last + 1; k > 0; --k) {
            const ShotList& shots = series[k - 1].shots;
            if (!shots.empty()) {
                if (shots.back() == current) {
                    return k - 1;
                }
                // One series with shots is tried here; on a mismatch the full walk below decides.
                break;
            }
        }
    }
    for (std::size_t k = 0; k <= last; ++k) {
        if (holds(series[k].shots, current)) {
            return k;
        }
    }
    return last;
}

ShotList shotsOnTarget(const Session& session, std::size_t shownSeries, ShotDisplayMode mode) {
    switch (mode) {
        case ShotDisplayMode::wholeSerie:
            return session.series[shownSeries].shots;
        case ShotDisplayMode::singleShot:
            // The shot comes from the session's focus, so shownSeries plays no part in this mode.
            if (session.currentShot) {
                return ShotList{*session.currentShot};
            }
            return {};
    }
    return {};
}

TargetRef shownTarget(const Session& session, std::size_t shownSeries) {
    return session.series[shownSeries].target;
}

std::optional<ScoreTotals> matchTotals(const Session& session) {
    if (!session.matchSeries) {
        return std::nullopt;
    }
    return session.matchSeries->totals;
}

std::vector<std::size_t> matchSeriesPositions(const Session& session) {
    std::vector<std::size_t> positions;
    for (std::size_t k = 0; k < session.series.size(); ++k) {
        if (session.series[k].isMatch) {
            positions.push_back(k);
        }
    }
    return positions;
}

bool sightingMarkerVisible(const Session& session, std::size_t shownSeries) {
    return !session.series[shownSeries].isMatch;
}

PaneVisibility paneVisibility(const Session& session, std::size_t shownSeries) {
    if (!session.currentShot) {
        return {};
    }
    return {true, session.series[shownSeries].isMatch};
}

bool isLaneServerTarget(const std::optional<TavikDeviceInfo>& device) {
    return device && std::holds_alternative<SecondaryEtDeviceInfo>(*device);
}

bool startMatchVisible(bool isMatch, const std::optional<TavikDeviceInfo>& device) {
    // Without a device the lane test is false, so the button still shows while sighting.
    return !isMatch && !isLaneServerTarget(device);
}

std::optional<TavikDeviceInfo> currentDeviceOf(const DeviceConnectionState& state) {
    // The generic branch serves every alternative but NoDevice, so each of them needs an info
    // member that converts to the optional; one without it does not compile.
    return std::visit(
        Overloaded{[](const NoDevice&) -> std::optional<TavikDeviceInfo> { return std::nullopt; },
                   [](const auto& connection) -> std::optional<TavikDeviceInfo> {
                       return connection.info;
                   }},
        state);
}

std::optional<SessionHolderEvent> focusMoveForKey(int key) {
    switch (key) {
        case Qt::Key_Up:
            return SelectPreviousShot{};
        case Qt::Key_Down:
            return SelectNextShot{};
        case Qt::Key_PageUp:
            return SelectSeriesStart{};
        case Qt::Key_PageDown:
            return SelectSeriesEnd{};
        case Qt::Key_Home:
            return SelectFirstShot{};
        case Qt::Key_End:
            return SelectLastShot{};
        default:
            return std::nullopt;
    }
}

}  // namespace tavik
