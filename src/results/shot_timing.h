#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "session/session_types.h"

namespace tavik {

// How the shots of a series or of the match were spread over time, by their arrivals
// (Shot::arrivedAt), in milliseconds. A figure that needs an arrival the recording does not
// have (a session recorded before the program kept them) is none, never a guess.

struct ShotTiming {
    // From the first shot's arrival to the last one's; none for fewer than two shots or when
    // either arrival is unknown.
    std::optional<std::int64_t> duration;
    // Over the times between consecutive shots whose arrivals are both known; none without
    // such a pair.
    std::optional<std::int64_t> averageGap;
    std::optional<std::int64_t> longestGap;
    friend bool operator==(const ShotTiming&, const ShotTiming&) = default;
};

// The time from previous's arrival to shot's; none when either is unknown or the clock went
// back between them (the wall clock was set back: no time can be told).
[[nodiscard]] std::optional<std::int64_t> timeBetween(const Shot& previous, const Shot& shot);

[[nodiscard]] ShotTiming shotTiming(std::span<const Shot> shots);

// The time the match has taken: from its start (the aggregate's startedAt) to its last shot's
// arrival, so that neither the sighting shots nor a match started over before count. A match
// whose start is unknown counts from its first shot. None without a shot, when the last
// arrival is unknown or lies before the start.
[[nodiscard]] std::optional<std::int64_t> matchElapsed(const Series& match);

}  // namespace tavik
