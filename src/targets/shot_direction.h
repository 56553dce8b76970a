#pragma once

#include <QString>

namespace tavik {

// Compass direction of a shot from the centre; the order is the lane
// protocol's numbering (0 is center).
enum class ShotDirection { center, up, upRight, right, downRight, down, downLeft, left, upLeft };

inline constexpr int kShotDirectionCount = 9;

// "ShotDirection." followed by the value name.
[[nodiscard]] QString directionText(ShotDirection direction);
// "assets/icons/direction/….svg" of the direction.
[[nodiscard]] QString iconPath(ShotDirection direction);
// The arrow the direction's icon draws ("↗" for upRight), as text; empty for center.
[[nodiscard]] QString directionArrow(ShotDirection direction);

// True when |a − b| < 1e-10 (false for a NaN difference).
[[nodiscard]] bool nearlyEqual(double a, double b);

// Direction of a point in the session's orientation (x right, y down) relative
// to the centre. Never center for finite input; center for an infinite or NaN one.
[[nodiscard]] ShotDirection direction(double x, double y);

}  // namespace tavik
