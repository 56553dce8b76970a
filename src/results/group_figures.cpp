#include "results/group_figures.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// Twice the signed area of the triangle o, a, b: positive when o → a → b turns left.
double cross(const GroupPoint& o, const GroupPoint& a, const GroupPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double squaredDistance(const GroupPoint& a, const GroupPoint& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The corners of the convex hull, counter-clockwise, without collinear or repeated points
// (Andrew's monotone chain).
std::vector<GroupPoint> convexHull(std::span<const GroupPoint> points) {
    std::vector<GroupPoint> sorted(points.begin(), points.end());
    std::sort(sorted.begin(), sorted.end(), [](const GroupPoint& a, const GroupPoint& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() < 3) {
        return sorted;
    }
    std::vector<GroupPoint> hull(2 * sorted.size());
    std::size_t k = 0;
    for (const GroupPoint& p : sorted) {  // lower chain
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    const std::size_t lower = k + 1;
    for (auto it = sorted.rbegin() + 1; it != sorted.rend(); ++it) {  // upper chain
        while (k >= lower && cross(hull[k - 2], hull[k - 1], *it) <= 0) {
            --k;
        }
        hull[k++] = *it;
    }
    hull.resize(k - 1);  // the last point is the first one again
    return hull;
}

}  // namespace

std::vector<GroupPoint> hitsOf(std::span<const Shot> shots) {
    std::vector<GroupPoint> hits;
    hits.reserve(shots.size());
    for (const Shot& shot : shots) {
        if (shot.score > 0.0 && std::isfinite(shot.x) && std::isfinite(shot.y)) {
            hits.push_back({shot.x, shot.y});
        }
    }
    return hits;
}

double extremeSpread(std::span<const GroupPoint> points) {
    const std::vector<GroupPoint> hull = convexHull(points);
    const std::size_t n = hull.size();
    if (n < 2) {
        return 0.0;
    }
    if (n == 2) {
        return std::sqrt(squaredDistance(hull[0], hull[1]));
    }
    // Rotating calipers: for each edge, the corner farthest from it is a candidate end of the
    // diameter; that corner only moves forward as the edge goes round, so the walk is linear.
    double best = 0.0;
    std::size_t j = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        while (std::abs(cross(hull[i], hull[next], hull[(j + 1) % n])) >
               std::abs(cross(hull[i], hull[next], hull[j]))) {
            j = (j + 1) % n;
        }
        best = std::max(
            {best, squaredDistance(hull[i], hull[j]), squaredDistance(hull[next], hull[j])});
    }
    return std::sqrt(best);
}

std::optional<GroupFigures> groupFigures(std::span<const GroupPoint> hits) {
    if (hits.empty()) {
        return std::nullopt;
    }
    GroupFigures figures;
    figures.hitCount = static_cast<std::int64_t>(hits.size());
    const auto n = static_cast<double>(hits.size());
    for (const GroupPoint& p : hits) {
        figures.meanX += p.x;
        figures.meanY += p.y;
    }
    figures.meanX /= n;
    figures.meanY /= n;
    const GroupPoint mean{figures.meanX, figures.meanY};
    // A group centred on the centre has no direction to speak of.
    figures.meanDirection = nearlyEqual(mean.x, 0.0) && nearlyEqual(mean.y, 0.0)
                                ? ShotDirection::center
                                : direction(mean.x, mean.y);
    for (const GroupPoint& p : hits) {
        figures.meanRadius += std::sqrt(squaredDistance(p, mean));
    }
    figures.meanRadius /= n;
    figures.extremeSpread = extremeSpread(hits);
    return figures;
}

std::optional<GroupFigures> groupFigures(std::span<const Shot> shots) {
    const std::vector<GroupPoint> hits = hitsOf(shots);
    return groupFigures(std::span<const GroupPoint>(hits));
}

}  // namespace tavik
