#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "session/session_types.h"
#include "targets/shot_direction.h"

namespace tavik {

// How tight a group of hits is and where it sits, in millimetres of the face (x right,
// y down, from the centre of the rings).

struct GroupPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const GroupPoint&, const GroupPoint&) = default;
};

struct GroupFigures {
    std::int64_t hitCount = 0;
    // Mean point of impact and its direction from the centre (center when it is the centre).
    double meanX = 0.0;
    double meanY = 0.0;
    ShotDirection meanDirection = ShotDirection::center;
    // Mean distance of the hits from the mean point of impact.
    double meanRadius = 0.0;
    // Largest centre-to-centre distance between two hits (0 for one hit).
    double extremeSpread = 0.0;
};

// The hits of a list of shots: shots with a score above 0 at a measured (finite) position. A
// miss lies off the scoring area, or nowhere the target could measure, and would only say
// where the paper ends.
[[nodiscard]] std::vector<GroupPoint> hitsOf(std::span<const Shot> shots);

// The figures of the hits; none without a hit.
[[nodiscard]] std::optional<GroupFigures> groupFigures(std::span<const GroupPoint> hits);
[[nodiscard]] std::optional<GroupFigures> groupFigures(std::span<const Shot> shots);

// Largest distance between two of the points, 0 for fewer than two: the diameter of their
// convex hull, found by rotating calipers in O(n log n).
[[nodiscard]] double extremeSpread(std::span<const GroupPoint> points);

}  // namespace tavik
