/*
 * Works out how far a group of hits must move to bring its mean to the centre of the rings, and
 * puts that into words. Each axis is worked out separately by one helper, in whole clicks when a
 * usable click value is given and otherwise in millimetres. The result goes to the text function,
 * which reads the same clicks-or-millimetres choice back from it. Parsing and printing of a click
 * value stand apart from this path and keep no state.
 */
#include "results/sight_correction.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "session/number_format.h"

namespace tavik {

namespace {

// A group of exactly three hits counts as certain, two as uncertain. The wording in
// sightCorrectionText spells out the 3, so the two must change together.
constexpr std::int64_t kCertainHits = 3;

// The move that brings an offset of the mean point of impact (face millimetres, positive to the
// right or down) back to the centre along one axis.
std::optional<SightMove> moveFor(double offset, SightDirection towardsNegative,
                                 SightDirection towardsPositive, std::optional<double> click) {
    const double distance = std::abs(offset);
    SightMove move;
    // An offset to the right is corrected to the left, one below upwards.
    move.direction = offset > 0.0 ? towardsNegative : towardsPositive;
    // Rounded for display only; the clicks below are worked out from the unrounded distance. An
    // offset of 1.84 gives 1.8.
    move.millimetres = std::round(distance * 10.0) / 10.0;
    if (click) {
        // Exactly half a click counts as centred: with a 0.25 mm click, an offset of 0.125 mm
        // gives no move.
        if (distance <= *click / 2.0) {
            return std::nullopt;
        }
        // An offset of 0.45 mm at 0.25 mm per click is 1.8 clicks, so 2. The lower limit of 1
        // keeps a distance just over half a click from ending as a move of 0 clicks.
        move.clicks = std::max<std::int64_t>(1, std::llround(distance / *click));
        return move;
    }
    // Tested on the rounded value, so that no move reads "0.0 mm". It applies only without a click
    // value; a fine click can still give a move for such a small offset.
    if (move.millimetres == 0.0) {
        return std::nullopt;
    }
    return move;
}

QString directionWord(SightDirection direction) {
    switch (direction) {
        case SightDirection::left:
            return QCoreApplication::translate("SightCorrection", "left");
        case SightDirection::right:
            return QCoreApplication::translate("SightCorrection", "right");
        case SightDirection::up:
            return QCoreApplication::translate("SightCorrection", "up");
        case SightDirection::down:
            return QCoreApplication::translate("SightCorrection", "down");
    }
    return {};
}

QString clicksText(const SightMove& move) {
    const int clicks = static_cast<int>(move.clicks);
    // translate fills in %n with the count and leaves %1 for the direction.
    const QString text =
        clicks == 1
            ? QCoreApplication::translate("SightCorrection", "%n click %1", nullptr, clicks)
            : QCoreApplication::translate("SightCorrection", "%n clicks %1", nullptr, clicks);
    return text.arg(directionWord(move.direction));
}

QString millimetresText(const SightMove& move) {
    return QCoreApplication::translate("SightCorrection", "%1 mm %2")
        .arg(oneDecimalText(move.millimetres), directionWord(move.direction));
}

}  // namespace

std::optional<double> parseClickMillimetres(const QString& text) {
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value) || !(value > 0.0) || value > kMaxClickMm) {
        return std::nullopt;
    }
    return value;
}

QString clickMillimetresText(double millimetres) {
    return QString::number(millimetres, 'g', 6);
}

QString clickValueProblem() {
    return QCoreApplication::translate(
        "SightCorrection", "Type how far one click moves the hits, in millimetres, e.g. 0.25");
}

bool usable(const ClickValue& value) {
    return std::isfinite(value.horizontalMm) && std::isfinite(value.verticalMm) &&
           value.horizontalMm > 0.0 && value.verticalMm > 0.0;
}

std::optional<SightCorrection> sightCorrection(const std::optional<GroupFigures>& group,
                                               std::optional<ClickValue> click) {
    if (!group || group->hitCount == 0) {
        return std::nullopt;
    }
    // An unusable click value is no error: the correction falls back to millimetres. This has to
    // come before inClicks is set and the moves are worked out, so that they agree on the unit.
    if (click && !usable(*click)) {
        click.reset();
    }
    SightCorrection correction;
    correction.hitCount = group->hitCount;
    correction.uncertain = group->hitCount < kCertainHits;
    correction.inClicks = click.has_value();
    correction.horizontal = moveFor(group->meanX, SightDirection::left, SightDirection::right,
                                    click ? std::optional(click->horizontalMm) : std::nullopt);
    correction.vertical = moveFor(group->meanY, SightDirection::up, SightDirection::down,
                                  click ? std::optional(click->verticalMm) : std::nullopt);
    return correction;
}

QString sightCorrectionText(const SightCorrection& correction) {
    QStringList moves;
    // Horizontal comes first, which fixes the order in the text; an axis without a move leaves no
    // gap or stray comma.
    for (const auto& move : {correction.horizontal, correction.vertical}) {
        if (move) {
            moves << (correction.inClicks ? clicksText(*move) : millimetresText(*move));
        }
    }
    QString text;
    if (moves.isEmpty()) {
        text =
            QCoreApplication::translate("SightCorrection", "No correction: the group is centred");
    } else if (correction.inClicks) {
        text = moves.join(QStringLiteral(", "));
    } else {
        text = QCoreApplication::translate("SightCorrection", "Move the group %1")
                   .arg(moves.join(QStringLiteral(", ")));
    }
    // Added to the centred text as well, since a mean of one or two hits can lie at the centre by
    // chance.
    if (correction.uncertain) {
        text += QStringLiteral(" ") +
                QCoreApplication::translate("SightCorrection", "(uncertain: fewer than 3 hits)");
    }
    return text;
}

}  // namespace tavik
