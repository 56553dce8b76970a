#include "targets/shot_direction.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tavik {

namespace {
struct DirectionInfo {
    const char* name;
    const char* icon;
};
constexpr std::array<DirectionInfo, kShotDirectionCount> kDirections{{
    {"center", "center"},
    {"up", "up"},
    {"upRight", "up-right"},
    {"right", "right"},
    {"downRight", "down-right"},
    {"down", "down"},
    {"downLeft", "down-left"},
    {"left", "left"},
    {"upLeft", "up-left"},
}};
}  // namespace

QString toString(ShotDirection direction) {
    return QStringLiteral("ShotDirection.") +
           QLatin1String(kDirections[static_cast<int>(direction)].name);
}

QString iconPath(ShotDirection direction) {
    return QStringLiteral("assets/icons/direction/") +
           QLatin1String(kDirections[static_cast<int>(direction)].icon) + QStringLiteral(".svg");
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
    if (nearlyEqual(x, 0.0) && nearlyEqual(y, 0.0)) {
        theta = 0.0;
    } else if (nearlyEqual(x, 0.0)) {
        theta = y > 0 ? pi / 2 : 3 * pi / 2;
    } else {
        const double t = std::atan(y / x);
        if (!(x > 0)) {
            theta = t + pi;
        } else if (y >= 0) {
            theta = t;
        } else {
            theta = t + 2 * pi;
        }
    }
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
