#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "results/group_figures.h"

namespace tavik {

// How to move the sight so that a group's mean point of impact goes to the centre of the rings.

// How far one click of the sight moves the point of impact at the target, in millimetres, across
// and up and down.
struct ClickValue {
    double horizontalMm = 0.0;
    double verticalMm = 0.0;
    friend bool operator==(const ClickValue&, const ClickValue&) = default;
};

// A click value that can be used: both values finite and above 0.
[[nodiscard]] bool usable(const ClickValue& value);

// Where the point of impact has to go.
enum class SightDirection { left, right, up, down };

struct SightMove {
    SightDirection direction = SightDirection::right;
    // The distance on the face, rounded to a tenth of a millimetre.
    double millimetres = 0.0;
    // Whole clicks; 0 when the correction is in millimetres.
    std::int64_t clicks = 0;
    friend bool operator==(const SightMove&, const SightMove&) = default;
};

struct SightCorrection {
    std::int64_t hitCount = 0;
    // Fewer than three hits: the mean point of impact says little.
    bool uncertain = false;
    // In whole clicks (a usable click value was given), else in millimetres.
    bool inClicks = false;
    // None for a direction the group needs no move in: within half a click, or under a
    // twentieth of a millimetre without a click value.
    std::optional<SightMove> horizontal;
    std::optional<SightMove> vertical;
    friend bool operator==(const SightCorrection&, const SightCorrection&) = default;
};

// The largest click value taken: a metre per click is no sight.
inline constexpr double kMaxClickMm = 1000.0;

// A click value in millimetres as the shooter types it ("0.25" or "0,25"); none unless it is a
// number above 0 and up to kMaxClickMm.
[[nodiscard]] std::optional<double> parseClickMillimetres(const QString& text);
// The other way: "0.25", without trailing zeros.
[[nodiscard]] QString clickMillimetresText(double millimetres);
// What the sheet says to a click value it cannot take.
[[nodiscard]] QString clickValueProblem();

// The correction for a group (face millimetres, x right, y down); none without a hit.
[[nodiscard]] std::optional<SightCorrection> sightCorrection(
    const std::optional<GroupFigures>& group, std::optional<ClickValue> click);

// "3 clicks right, 2 clicks up", "Move the group 1.8 mm right, 0.9 mm up", "No correction: the
// group is centred", with "(uncertain: fewer than 3 hits)" after an uncertain one.
[[nodiscard]] QString sightCorrectionText(const SightCorrection& correction);

}  // namespace tavik
