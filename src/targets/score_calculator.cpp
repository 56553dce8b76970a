#include "targets/score_calculator.h"

#include <cmath>

namespace tavik {

SimpleScoreCalculator::SimpleScoreCalculator(TargetRef target) : m_target(std::move(target)) {
    if (!m_target) {
        throw ArgumentError("A score calculator needs a target");
    }
    const UnitRect& world = m_target->worldRect;
    m_left = toMillimetres(world.x);
    m_top = toMillimetres(world.y);
    m_width = toMillimetres(world.width);
    m_height = toMillimetres(world.height);
    if (m_target->scoreRings) {
        m_rings.reserve(m_target->scoreRings->size());
        for (const ScoreRing& ring : *m_target->scoreRings) {
            m_rings.push_back(Ring{toMillimetres(ring.diameter), ring.value});
        }
    }
    if (m_target->innerTenRingDiameter) {
        m_innerTenDiameter = toMillimetres(*m_target->innerTenRingDiameter);
    }
}

ScoreResult SimpleScoreCalculator::score(double calibreMm, double x, double y) const {
    const double c = calibreMm;
    const double r = c / 2.0;

    // The card grown by half a bullet: a hole that touches the card counts.
    // Both bounds are inclusive; comparisons with NaN are false, so NaN is outside.
    const double left = m_left - r;
    const double top = m_top - r;
    const double width = m_width + 2 * r;
    const double height = m_height + 2 * r;
    const bool insideX = x >= left && x <= left + width;
    const bool insideY = y >= top && y <= top + height;
    if (!insideX || !insideY) {
        return {false, 0.0};
    }

    const double dx = x - center().x();
    const double dy = y - center().y();
    const double o = std::sqrt(dx * dx + dy * dy);

    const bool innerTen = m_innerTenDiameter && o <= (*m_innerTenDiameter + c) / 2.0;

    if (m_rings.empty()) {
        throw ScoringFailure(QStringLiteral("The target %1 has no scoring rings to score a hit")
                                 .arg(m_target->name));
    }

    // From the innermost ring outwards: u and v are the value and the limit
    // of the next inner ring (for the innermost ring, its value + 1 at radius 0).
    std::int64_t u = m_rings.back().value + 1;
    double v = 0.0;
    for (auto i = m_rings.size(); i-- > 0;) {
        const Ring& ring = m_rings[i];
        const double a = (ring.diameter + c) / 2.0;
        if (!(o <= a)) {
            u = ring.value;
            v = a;
            continue;
        }
        const std::int64_t b = ring.value;
        const double raw = static_cast<double>(b) + (a - o) * static_cast<double>(u - b) / (a - v);
        if (!std::isfinite(raw)) {
            throw ScoringFailure(
                QStringLiteral("The hit at %1 mm from the centre has no finite score on target %2")
                    .arg(o)
                    .arg(m_target->name));
        }
        double decimal = std::floor(raw * 10) / 10;
        if (decimal > 10.9) {
            decimal = 10.9;
        }
        return {innerTen, decimal};
    }
    return {false, 0.0};
}

}  // namespace tavik
