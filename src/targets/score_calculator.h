#pragma once

#include <QPointF>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/failures.h"
#include "targets/shot_event.h"
#include "targets/target_definition.h"

namespace tavik {

// A hit inside the scoring area could not be scored: the target has no
// scoring rings, or its rings give no finite score for the hit.
class ScoringFailure : public Failure {
    using Failure::Failure;
};

// Scores bare hits against a target's rings: decimal scores in tenths,
// falling linearly from ring limit to ring limit, where a ring's limit is its
// radius grown by half the bullet's diameter (the hole touches the line).
class SimpleScoreCalculator {
public:
    // Fails with ArgumentError for a null target.
    explicit SimpleScoreCalculator(TargetRef target);

    [[nodiscard]] const TargetRef& target() const { return m_target; }
    // The centre of the rings in device coordinates; always the origin.
    [[nodiscard]] QPointF center() const { return {0.0, 0.0}; }

    // Scores a hit at (x, y) as the device reports it (millimetres, y upwards)
    // for a bullet of `calibreMm`. A hit outside the card (grown by half the
    // calibre) or outside every ring scores (false, 0.0). Inner ten is only
    // reported for a hit inside a ring. Fails with ScoringFailure as described
    // on the class.
    [[nodiscard]] ScoreResult score(double calibreMm, double x, double y) const;

private:
    struct Ring {
        double diameter;
        std::int64_t value;
    };

    TargetRef m_target;
    // The card in millimetres, as written: top-left corner and extent.
    double m_left = 0.0;
    double m_top = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;
    // In millimetres, outermost first; empty when the target has no rings.
    std::vector<Ring> m_rings;
    std::optional<double> m_innerTenDiameter;
};

}  // namespace tavik
