/*
 * Turns shot arrival times into durations and gaps. Each figure goes through one check that gives
 * none for an unknown arrival or a clock that went back, so no negative time enters a sum.
 */
#include "results/shot_timing.h"

#include <algorithm>

namespace tavik {

namespace {

// A start of zero or less counts as unknown; two equal moments give 0, not none.
std::optional<std::int64_t> elapsed(std::int64_t from, const Shot& to) {
    if (from <= 0 || !to.arrivalKnown() || to.arrivedAt < from) {
        return std::nullopt;
    }
    return to.arrivedAt - from;
}

}  // namespace

std::optional<std::int64_t> timeBetween(const Shot& previous, const Shot& shot) {
    return elapsed(previous.arrivedAt, shot);
}

ShotTiming shotTiming(std::span<const Shot> shots) {
    ShotTiming timing;
    if (shots.size() < 2) {
        return timing;
    }
    timing.duration = timeBetween(shots.front(), shots.back());
    std::int64_t sum = 0;
    std::int64_t count = 0;
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < shots.size(); ++i) {
        // A pair without a time is left out of the count too: arrivals 1000, 0, 5000, 7000 give a
        // single gap of 2000.
        if (const auto gap = timeBetween(shots[i - 1], shots[i])) {
            sum += *gap;
            ++count;
            longest = std::max(longest, *gap);
        }
    }
    if (count > 0) {
        // Rounded to the nearest millisecond.
        timing.averageGap = (sum + count / 2) / count;
        timing.longestGap = longest;
    }
    return timing;
}

std::optional<std::int64_t> matchElapsed(const Series& match) {
    if (match.shots.empty()) {
        return std::nullopt;
    }
    const std::int64_t start =
        match.startedAt > 0 ? match.startedAt : match.shots.front().arrivedAt;
    return elapsed(start, match.shots.back());
}

}  // namespace tavik
