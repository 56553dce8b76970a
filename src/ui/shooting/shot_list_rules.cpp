/*
 * Computes the shot list's geometry and header facts as free functions that keep no state between
 * calls. Block heights are the base: both the pinned headers and the scroll target sum them from
 * the first series down, so they must agree with the heights of the rows the list shows. The
 * summary functions turn named rests into pixel heights and pick the one nearest to a released
 * drag. The remaining functions derive the header title from device and face, and decide whether a
 * scroll glides.
 */
#include "ui/shooting/shot_list_rules.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "targets/catalogue.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shooting_texts.h"

namespace tavik {

using namespace shot_list_layout;

double blockTail(bool isMatch) {
    return isMatch ? kMatchTail : kSightingTail;
}

// A series without shots still takes up its head and tail. Ten match shots give 240 + 10 * 24 + 77
// = 557 px.
double blockHeight(std::size_t shotCount, bool isMatch) {
    return kBlockHead + static_cast<double>(shotCount) * kShotRow + blockTail(isMatch);
}

double blockHeight(const Series& series) {
    return blockHeight(series.shots.size(), series.isMatch);
}

std::optional<PinnedHeaders> pinnedHeaders(const SeriesList& series, double offset) {
    using namespace shot_list_layout;
    if (offset <= 0) {
        return std::nullopt;
    }
    double start = 0;
    for (std::size_t k = 0; k < series.size(); ++k) {
        const double height = blockHeight(series[k]);
        // A block's end belongs to the next block: at exactly start + height the next title is
        // already the pinned one.
        if (offset >= start + height) {
            start += height;
            continue;
        }
        PinnedHeaders pinned;
        pinned.series = k;
        pinned.titlePinned = true;
        // Stays 0 until less than one title row of the block is left, then goes negative, so the
        // next block's title pushes this one out upwards.
        pinned.titleY = std::min(0.0, start + height - offset - kTitleRow);
        // The column header sits under the small target; it pins once it would pass under the
        // pinned title, and leaves with the last row.
        const double headerTop = start + kTitleRow + kSmallTarget;
        const double rowsEnd =
            start + kBlockHead + static_cast<double>(series[k].shots.size()) * kShotRow;
        pinned.columnHeaderPinned = headerTop - offset < kTitleRow && rowsEnd - offset > kTitleRow;
        pinned.columnHeaderY = std::min(kTitleRow, rowsEnd - offset - kColumnHeader);
        return pinned;
    }
    return std::nullopt;
}

ShotListScroll scrollToShot(const SeriesList& series, std::size_t seriesIndex,
                            std::size_t shotIndex, const ShotListViewport& view) {
    // The summary's rest heights already contain the inset, so the larger of the two is taken off,
    // not their sum.
    const double visible = view.viewportHeight - std::max(view.bottomInset, view.summaryHeight);
    double before = 0.0;
    for (std::size_t k = 0; k < seriesIndex; ++k) {
        before += blockHeight(series[k]);
    }
    const Series& block = series[seriesIndex];
    const double height = blockHeight(block);
    const std::size_t n = block.shots.size();
    const auto a = static_cast<double>(shotIndex);

    ShotListScroll scroll;
    if (height <= visible) {
        // The whole block fits, so its top goes to the top of the view whichever shot is in focus.
        scroll = {before, ShotListScrollAlignment::forceMaxScrollOffset};
    } else if (shotIndex + 1 == n) {
        // The last shot aligns the block's end with the visible bottom, which brings the totals
        // into view too. This case comes before the first-shot one, so a lone shot in a block that
        // does not fit lands here.
        scroll = {before + height - visible, ShotListScrollAlignment::forceMinScrollOffset};
    } else if (shotIndex == 0) {
        scroll = {before, ShotListScrollAlignment::forceMaxScrollOffset};
    } else {
        // The row shows at every offset from the one that puts it just above the covered
        // bottom (lo) to the one that puts it just under the pinned title and column header
        // (hi); within that range the list stays where it is.
        const double tail = blockTail(block.isMatch);
        const double rowsBelow = static_cast<double>(n) - a - 1.0;
        const double lo = before + height - visible - tail - rowsBelow * kShotRow;
        const double hi = before + kSmallTarget + a * kShotRow;
        // lo exceeds hi when the visible part is lower than title, column header and one row
        // together; std::clamp is undefined for such bounds, so hi wins and the row sits right
        // under the pinned headers.
        const double offset = lo <= hi ? std::clamp(view.currentOffset, lo, hi) : hi;
        scroll = {offset, ShotListScrollAlignment::none};
    }
    // The inner max keeps the bounds in order when maxOffset is negative.
    scroll.offset = std::clamp(scroll.offset, 0.0, std::max(0.0, view.maxOffset));
    return scroll;
}

// Finds the shot by equality, and the first match in series order decides; nullopt when no series
// holds it.
std::optional<ShotListScroll> scrollToShot(const SeriesList& series, const Shot& shot,
                                           const ShotListViewport& view) {
    for (std::size_t k = 0; k < series.size(); ++k) {
        const ShotList& shots = series[k].shots;
        for (std::size_t a = 0; a < shots.size(); ++a) {
            if (shots[a] == shot) {
                return scrollToShot(series, k, a, view);
            }
        }
    }
    return std::nullopt;
}

double summaryRestHeight(SummaryRest rest, double bottomInset, double bodyHeight) {
    const double padded = std::max(bottomInset, 24.0);
    double height = 0.0;
    switch (rest) {
        case SummaryRest::s0:
            height = 0.0;
            break;
        case SummaryRest::s1:
            height = 56.0 + bottomInset;
            break;
        case SummaryRest::s2:
            height = 131.0 + padded;
            break;
        case SummaryRest::s3:
            height = 291.0 + padded;
            break;
    }
    // The cap can make rests coincide or shrink: with no inset s3 is 291 + 24 = 315, but a body of
    // 300 limits it to 285.
    return std::min(height, 0.95 * bodyHeight);
}

std::vector<SummaryRest> summaryRests(bool isMatch) {
    if (isMatch) {
        // A match has no s0, so a released drag cannot settle on a fully hidden summary.
        return {SummaryRest::s1, SummaryRest::s2, SummaryRest::s3};
    }
    return {SummaryRest::s0, SummaryRest::s1, SummaryRest::s2, SummaryRest::s3};
}

double nearestSummaryRest(bool isMatch, double bottomInset, double bodyHeight, double height) {
    double best = -1;
    for (const SummaryRest rest : summaryRests(isMatch)) {
        const double at = summaryRestHeight(rest, bottomInset, bodyHeight);
        // The negative start value marks that no rest has been taken yet. The strict comparison
        // lets the earlier, lower rest win a tie: in a match without inset, 105.5 lies midway
        // between 56 and 155 and gives 56.
        if (best < 0 || std::abs(at - height) < std::abs(best - height)) {
            best = at;
        }
    }
    return best;
}

std::optional<std::int64_t> laneNumberOf(const std::optional<TavikDeviceInfo>& device) {
    if (!device) {
        return std::nullopt;
    }
    if (const auto* lane = std::get_if<SecondaryEtDeviceInfo>(&*device)) {
        return lane->lane;
    }
    if (const auto* target = std::get_if<IpDeviceInfo>(&*device)) {
        // An IP device may come without a lane number; it then falls through to nullopt and the
        // title shows the face alone.
        if (target->laneNum) {
            return *target->laneNum;
        }
    }
    return std::nullopt;
}

QString headerTitle(const std::optional<TavikDeviceInfo>& device, const TargetDefinition& target,
                    const QString& languageCode) {
    const QString face = displayName(target, languageCode);
    if (const auto lane = laneNumberOf(device)) {
        return shooting_texts::lane(*lane) + QStringLiteral(" - ") + face;
    }
    return face;
}

bool headerTitleTappable(const std::optional<TavikDeviceInfo>& device) {
    return !isLaneServerTarget(device);
}

bool scrollGlides(double from, double to, double viewportHeight) {
    // The direction does not matter, and exactly a third does not count: in a view of 600 a move
    // of 200 gives false, 201 gives true.
    return std::abs(to - from) > viewportHeight / 3.0;
}

}  // namespace tavik
