/*
 * Sorts a hit's position into one of eight compass sectors and turns a direction into its text,
 * icon path and arrow. The three lookups index one table by the enum's number, so table and enum
 * must keep the same order. The sector calculation casts its result to the enum and relies on that
 * order too.
 */
#include "targets/shot_direction.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tavik {

namespace {
struct DirectionInfo {
    const char* name;
    const char* icon;
    char16_t arrow;
};
constexpr std::array<DirectionInfo, kShotDirectionCount> kDirections{{
    {"center", "center", 0},
    {"up", "up", u'\u2191'},
    {"upRight", "up-right", u'\u2197'},
    {"right", "right", u'\u2192'},
    {"downRight", "down-right", u'\u2198'},
    {"down", "down", u'\u2193'},
    {"downLeft", "down-left", u'\u2199'},
    {"left", "left", u'\u2190'},
    {"upLeft", "up-left", u'\u2196'},
}};
}  // namespace

QString directionText(ShotDirection direction) {
    return QStringLiteral("ShotDirection.") +
           QLatin1String(kDirections[static_cast<int>(direction)].name);
}

QString iconPath(ShotDirection direction) {
    return QStringLiteral("assets/icons/direction/") +
           QLatin1String(kDirections[static_cast<int>(direction)].icon) + QStringLiteral(".svg");
}

QString directionArrow(ShotDirection direction) {
    const char16_t arrow = kDirections[static_cast<int>(direction)].arrow;
    // Zero marks center, the one entry without an arrow.
    return arrow == 0 ? QString() : QString(QChar(arrow));
}

bool nearlyEqual(double a, double b) {
    return std::abs(a - b) < 1e-10;
}

ShotDirection direction(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return ShotDirection::center;
    }
    constexpr double pi = std::numbers::pi;
    double theta = 0.0;
    // A hit at the exact centre gets angle 0 and so comes out as right.
    if (nearlyEqual(x, 0.0) && nearlyEqual(y, 0.0)) {
        theta = 0.0;
    } else if (nearlyEqual(x, 0.0)) {
        theta = y > 0 ? pi / 2 : 3 * pi / 2;
    } else {
        // atan only yields −π/2 to π/2, so the signs of x and y choose the shift into 0 to 2π.
        const double t = std::atan(y / x);
        if (!(x > 0)) {
            theta = t + pi;
        } else if (y >= 0) {
            theta = t;
        } else {
            theta = t + 2 * pi;
        }
    }
    // The quarter turn makes up sector 0, and the eighth centres each sector on its direction.
    // Straight up is 3π/2, which wraps to π/8 and gives k = 0.
    double e = (theta + pi / 2) + pi / 8;
    if (e >= 2 * pi) {
        e -= 2 * pi;
    }
    int k = static_cast<int>(e / (2 * pi) * 8);
    if (k < 0) {
        k = 0;
    } else if (k > 7) {
        k = 7;
    }
    return static_cast<ShotDirection>(k + 1);
}

}  // namespace tavik
