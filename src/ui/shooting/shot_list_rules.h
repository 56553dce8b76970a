#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "discovery/device_info.h"
#include "session/session_types.h"
#include "targets/target_definition.h"

namespace tavik {

// The shot list panel's rules: block heights, following the focus, the match summary's rest
// heights, and the header bar's texts.

// Heights in pixels of the parts of a series block.
namespace shot_list_layout {
inline constexpr double kTitleRow = 40.0;
inline constexpr double kSmallTarget = 160.0;
inline constexpr double kColumnHeader = 40.0;
inline constexpr double kShotRow = 24.0;
// What closes a block: the totals of a match series, the gap after the sighting series.
inline constexpr double kMatchTail = 77.0;
inline constexpr double kSightingTail = 24.0;
// Title row, small target and column header: everything above the first shot row.
inline constexpr double kBlockHead = kTitleRow + kSmallTarget + kColumnHeader;
}  // namespace shot_list_layout

[[nodiscard]] double blockTail(bool isMatch);
// 160 + 40 + n × 24 + 40 + the tail.
[[nodiscard]] double blockHeight(std::size_t shotCount, bool isMatch);
[[nodiscard]] double blockHeight(const Series& series);

// How the list should treat the scroll offset it is sent to; order matters to the list.
enum class ShotListScrollAlignment { none, forceMinScrollOffset, forceMaxScrollOffset };

// What the list knows of itself when it follows the focus.
struct ShotListViewport {
    double viewportHeight = 0.0;
    // The window's bottom inset and the match summary's current height: the larger one covers
    // the bottom of the list.
    double bottomInset = 0.0;
    double summaryHeight = 0.0;
    double currentOffset = 0.0;
    double maxOffset = 0.0;
};

struct ShotListScroll {
    double offset = 0.0;
    ShotListScrollAlignment alignment = ShotListScrollAlignment::none;
    friend bool operator==(const ShotListScroll&, const ShotListScroll&) = default;
};

// Where the list scrolls to show shot number shotIndex of the series at position seriesIndex.
// A whole block shows from its top when it fits; a taller one shows its top for its first
// shot and its bottom for its last; for a shot in between the list moves only as far as needed
// to show the row below the pinned title and column header. The result lies in
// [0, maxOffset]. When the view is too low to show the row in full between the pinned headers
// and the bottom, the row goes right under the pinned headers.
[[nodiscard]] ShotListScroll scrollToShot(const SeriesList& series, std::size_t seriesIndex,
                                          std::size_t shotIndex, const ShotListViewport& view);
// The same for a shot found by equality in the first series that holds it; none when no series
// holds it.
[[nodiscard]] std::optional<ShotListScroll> scrollToShot(const SeriesList& series, const Shot& shot,
                                                         const ShotListViewport& view);

// Whether the list glides from offset `from` to `to` or is simply put there: it glides over more
// than a third of its viewport, where the eye would lose its place; a shorter move (a new shot's
// row, a new series' title, a step to the next shot) is put in place at once, so that a shot
// costs the window one frame rather than a third of a second of them.
[[nodiscard]] bool scrollGlides(double from, double to, double viewportHeight);

// What stays pinned at the top of the list at a scroll offset: the title of the block under
// the top edge once its own title has scrolled away, pushed up by the end of its block, and its
// column header below it once the column header has scrolled under the title, pushed up by
// the end of the block's rows. Positions are from the top of the list's view.
struct PinnedHeaders {
    std::size_t series = 0;
    bool titlePinned = false;
    double titleY = 0.0;
    bool columnHeaderPinned = false;
    double columnHeaderY = 0.0;
    friend bool operator==(const PinnedHeaders&, const PinnedHeaders&) = default;
};
[[nodiscard]] std::optional<PinnedHeaders> pinnedHeaders(const SeriesList& series, double offset);

// The heights the match summary rests at: S0 (closed), S1 (one line), S2 (with the totals
// row), S3 (with the small target).
enum class SummaryRest { s0, s1, s2, s3 };
// The rest's height for the window's bottom inset, capped at 95 % of the panel body's height.
[[nodiscard]] double summaryRestHeight(SummaryRest rest, double bottomInset, double bodyHeight);
// The rests offered, lowest first: S0–S3 while sighting, S1–S3 in a match.
[[nodiscard]] std::vector<SummaryRest> summaryRests(bool isMatch);
// The height of the offered rest nearest to height (the lower one of two as near): where a
// released drag of the summary settles.
[[nodiscard]] double nearestSummaryRest(bool isMatch, double bottomInset, double bodyHeight,
                                        double height);

// The lane number the current device's record carries: a lane of a lane server, or a searched
// target that reports one.
[[nodiscard]] std::optional<std::int64_t> laneNumberOf(
    const std::optional<TavikDeviceInfo>& device);
// "Lane 3 - <face name>", or the face name alone without a lane number; the face name in the
// language of languageCode.
[[nodiscard]] QString headerTitle(const std::optional<TavikDeviceInfo>& device,
                                  const TargetDefinition& target, const QString& languageCode);
// The title opens the practice menu, except for a lane of a lane server, whose server sets the
// target.
[[nodiscard]] bool headerTitleTappable(const std::optional<TavikDeviceInfo>& device);

}  // namespace tavik
