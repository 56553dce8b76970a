#pragma once

#include <cstdint>
#include <variant>

#include "targets/shot_direction.h"

namespace tavik {

// A bare hit as a device reports it: millimetres from the centre, y upwards.
struct ShotEvent {
    double x = 0.0;
    double y = 0.0;
    std::int64_t time = 0;

    friend bool operator==(const ShotEvent&, const ShotEvent&) = default;
};

// A hit that the device (a lane server) has already scored; taken as delivered.
struct ScoredShotEvent {
    double x = 0.0;
    double y = 0.0;
    std::int64_t time = 0;
    double score = 0.0;
    std::int64_t number = 0;
    bool innerTen = false;
    ShotDirection direction = ShotDirection::center;

    friend bool operator==(const ScoredShotEvent&, const ScoredShotEvent&) = default;
};

// What a device delivers on its shot stream.
using AnyShotEvent = std::variant<ShotEvent, ScoredShotEvent>;

// Result of scoring a bare hit.
struct ScoreResult {
    bool innerTen = false;
    double score = 0.0;

    friend bool operator==(const ScoreResult&, const ScoreResult&) = default;
};

}  // namespace tavik
