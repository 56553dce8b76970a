/*
 * Checks how a shot position becomes a decimal score, an inner-ten flag and a direction on the
 * screen. Small helpers build constant targets in millimetres; the scoring tests wrap one in a
 * SimpleScoreCalculator and call score with calibre, x and y. The expected numbers follow one
 * rule: a ring reaches out to half the sum of its diameter and the calibre, and the score climbs
 * linearly from the ring's value there to the next ring's value at that ring's limit, then is cut
 * to tenths. A slot ending in _data supplies the rows for the slot it is named after. The tests
 * share no state, so their order does not matter.
 */
#include <QTest>
#include <cmath>
#include <limits>
#include <numbers>

#include "targets/score_calculator.h"

using namespace tavik;

namespace {

UnitValue mm(double value) {
    return {UnitValueUnits::mm, value};
}

// Uses left for both x and y, so the card is centred on the rings only when left is −side ÷ 2, as
// in square(-85, 170).
UnitRect square(double left, double side) {
    return UnitRect{mm(side), mm(side), mm(left), mm(left)};
}

// Keeps the order given; the tests list their rings from the outermost inwards.
std::vector<ScoreRing> ringsOf(std::initializer_list<std::pair<double, std::int64_t>> rings) {
    std::vector<ScoreRing> result;
    for (const auto& [diameter, value] : rings) {
        result.push_back(ScoreRing{mm(diameter), value});
    }
    return result;
}

// The air pistol face: rings 1 … 10 from 155.5 down to 11.5 mm, inner ten
// 5 mm, card from −85 to 85 mm.
TargetRef airPistolFace() {
    TargetDefinition target;
    target.name = "air pistol";
    target.scoreRings = ringsOf({{155.5, 1},
                                 {139.5, 2},
                                 {123.5, 3},
                                 {107.5, 4},
                                 {91.5, 5},
                                 {75.5, 6},
                                 {59.5, 7},
                                 {43.5, 8},
                                 {27.5, 9},
                                 {11.5, 10}});
    target.innerTenRingDiameter = mm(5.0);
    target.worldRect = square(-85, 170);
    return std::make_shared<const TargetDefinition>(std::move(target));
}

// Absent rings (nullopt) and an empty list are different inputs here, and
// missingRingsFailInsideTheArea tries both. Without innerTen the target has no inner ten at all.
TargetRef targetWith(std::optional<std::vector<ScoreRing>> rings, UnitRect world,
                     std::optional<UnitValue> innerTen = std::nullopt) {
    TargetDefinition target;
    target.name = "test";
    target.scoreRings = std::move(rings);
    target.worldRect = world;
    target.innerTenRingDiameter = innerTen;
    return std::make_shared<const TargetDefinition>(std::move(target));
}

// Adds 2.25 mm to a ring's radius: the 11.5 mm ten counts out to (11.5 + 4.5) ÷ 2 = 8 mm.
constexpr double kPellet = 4.5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

class TestScoreCalculator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void airPistol_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("innerTen");
        QTest::addColumn<double>("score");
        // The formula gives 10 + (8 − 0) ÷ 8 = 11 at the centre, which is held at 10.9.
        QTest::newRow("centre is capped") << 0.0 << 0.0 << true << 10.9;
        QTest::newRow("4 mm") << 4.0 << 0.0 << true << 10.5;
        // The inner ten reaches (5 + 4.5) ÷ 2 = 4.75 mm, bound included. The score is 10 + 3.25 ÷
        // 8 = 10.406, cut to 10.4; the next row changes the flag but not the score.
        QTest::newRow("inner-ten limit") << 4.75 << 0.0 << true << 10.4;
        QTest::newRow("just beyond inner ten") << 4.76 << 0.0 << false << 10.4;
        QTest::newRow("on the 10 limit") << 8.0 << 0.0 << false << 10.0;
        // The 9 reaches 16 mm and the 10 reaches 8 mm, so 9 + (16 − 10) ÷ 8 = 9.75. Rounding would
        // give 9.8.
        QTest::newRow("10 mm truncates 9.75") << 10.0 << 0.0 << false << 9.7;
        // The distance is √(6² + 8²) = 10 mm, so the score must equal that of the row above.
        QTest::newRow("off axis") << 6.0 << -8.0 << false << 9.7;
        QTest::newRow("last tenth of ring 1") << 79.9 << 0.0 << false << 1.0;
        QTest::newRow("on the 1 limit") << 80.0 << 0.0 << false << 1.0;
        // The 1 ends at 80 mm but the grown card at 85 + 2.25 = 87.25 mm. This row and the next
        // lie between the two, and the 88 mm row lies beyond both.
        QTest::newRow("outside every ring") << 82.0 << 0.0 << false << 0.0;
        QTest::newRow("in the area, no ring") << 86.0 << 0.0 << false << 0.0;
        QTest::newRow("outside the area") << 88.0 << 0.0 << false << 0.0;
        QTest::newRow("NaN") << kNaN << 0.0 << false << 0.0;
        QTest::newRow("infinite") << 0.0 << -kInf << false << 0.0;
    }
    void airPistol() {
        QFETCH(double, x);
        QFETCH(double, y);
        const SimpleScoreCalculator calculator(airPistolFace());
        const ScoreResult result = calculator.score(kPellet, x, y);
        QTEST(result.innerTen, "innerTen");
        QTEST(result.score, "score");
    }

    // A ring larger than the card, so the card alone decides: it is grown by
    // half the calibre, bounds included, and y is taken as the device reports it.
    void scoringArea_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("counts");
        QTest::newRow("right edge of the grown card") << 12.25 << 0.0 << true;
        QTest::newRow("beyond the right edge") << 12.26 << 0.0 << false;
        QTest::newRow("left edge") << -12.25 << 0.0 << true;
        QTest::newRow("bottom edge, y as reported") << 0.0 << 22.25 << true;
        QTest::newRow("beyond the bottom edge") << 0.0 << 22.26 << false;
        QTest::newRow("top edge") << 0.0 << -12.25 << true;
        QTest::newRow("above the top edge") << 0.0 << -15.0 << false;
    }
    void scoringArea() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, counts);
        // Card from x −10 … 10 and y −10 … 20.
        const UnitRect card{mm(30), mm(20), mm(-10), mm(-10)};
        const SimpleScoreCalculator calculator(targetWith(ringsOf({{200, 1}}), card));
        QCOMPARE(calculator.score(kPellet, x, y).score > 0.0, counts);
    }

    // With a zero calibre the limits are plain radii: 10 mm for the 9, 5 mm for the 10 and 75 mm
    // for the inner ten. A shot at 11 mm is well within the inner ten but in no ring, so the flag
    // stays false. At 7.5 mm the 9 is enough to set it, and the score is 9 + (10 − 7.5) ÷ 5 = 9.5.
    void innerTenNeedsARing() {
        const SimpleScoreCalculator calculator(
            targetWith(ringsOf({{20, 9}, {10, 10}}), square(-100, 200), mm(150)));
        QCOMPARE(calculator.score(0.0, 11.0, 0.0), (ScoreResult{false, 0.0}));
        QCOMPARE(calculator.score(0.0, 7.5, 0.0), (ScoreResult{true, 9.5}));
    }

    void nonConsecutiveValues_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("score");
        QTest::newRow("limit of the 10") << 10.0 << 10.0;
        // The step between rings is the difference of their values, here 2 and not 1: 8 + 2 × (20
        // − 15) ÷ 10 = 9.
        QTest::newRow("half way through the 8") << 15.0 << 9.0;
        QTest::newRow("quarter into the 8") << 12.5 << 9.5;
        QTest::newRow("limit of the 8") << 20.0 << 8.0;
    }
    void nonConsecutiveValues() {
        QFETCH(double, x);
        const SimpleScoreCalculator calculator(
            targetWith(ringsOf({{40, 8}, {20, 10}}), square(-50, 100)));
        QTEST(calculator.score(0.0, x, 0.0).score, "score");
    }

    void truncatesToTenths() {
        // One ring of value 0: the score is 1 − o ÷ 10 for a zero calibre.
        const SimpleScoreCalculator calculator(targetWith(ringsOf({{20, 0}}), square(-50, 100)));
        QCOMPARE(calculator.score(0.0, 0.01, 0.0).score, 0.9);
        QCOMPARE(calculator.score(0.0, 9.99, 0.0).score, 0.0);
    }

    void missingRingsFailInsideTheArea_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("no scoreRings") << false;
        QTest::newRow("empty scoreRings") << true;
    }
    void missingRingsFailInsideTheArea() {
        QFETCH(bool, present);
        const auto rings = present ? std::optional<std::vector<ScoreRing>>(std::vector<ScoreRing>{})
                                   : std::nullopt;
        const SimpleScoreCalculator calculator(targetWith(rings, square(-85, 170)));
        QVERIFY_THROWS_EXCEPTION(ScoringFailure, (void)calculator.score(kPellet, 0.0, 0.0));
        // Beyond the grown card the shot is a plain miss, even for a target without rings. The
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(calculator.score(kPellet, 200.0, 0.0), (ScoreResult{false, 0.0}));
    }

    void nonFiniteScoreFails() {
        // An innermost limit of zero width: the centre divides 0 by 0.
        const SimpleScoreCalculator calculator(
            targetWith(ringsOf({{20, 9}, {-kPellet, 10}}), square(-85, 170)));
        QVERIFY_THROWS_EXCEPTION(ScoringFailure, (void)calculator.score(kPellet, 0.0, 0.0));
        // Away from the centre the same target scores normally, since 5 mm falls in the 9, whose
        // limit is 12.25 mm. No exception may escape here.
        QCOMPARE(calculator.score(kPellet, 5.0, 0.0).innerTen, false);
    }

    void unitsAreConverted() {
        TargetDefinition target;
        // One inch is 25.4 mm, so with a zero calibre the ring ends at 12.7 mm. The card runs from
        // −100 to 100 mm and does not limit these shots.
        target.scoreRings = {{ScoreRing{{UnitValueUnits::inch, 1.0}, 10}}};
        target.worldRect = UnitRect{{UnitValueUnits::meter, 0.2},
                                    {UnitValueUnits::meter, 0.2},
                                    {UnitValueUnits::meter, -0.1},
                                    {UnitValueUnits::meter, -0.1}};
        const SimpleScoreCalculator calculator(std::make_shared<const TargetDefinition>(target));
        QCOMPARE(calculator.score(0.0, 12.7, 0.0).score, 10.0);
        QCOMPARE(calculator.score(0.0, 12.71, 0.0).score, 0.0);
    }

    void direction_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("expected");
        auto row = [](const char* name, double x, double y, ShotDirection d) {
            QTest::newRow(name) << x << y << int(d);
        };
        row("above on screen", 0, -5, ShotDirection::up);
        row("below", 0, 5, ShotDirection::down);
        row("down right", 3, 3, ShotDirection::downRight);
        row("left", -5, 0, ShotDirection::left);
        row("right", 5, 0, ShotDirection::right);
        row("up left", -3, -3, ShotDirection::upLeft);
        row("up right", 3, -3, ShotDirection::upRight);
        row("down left", -3, 3, ShotDirection::downLeft);
        // A hit at the centre still gets a direction, right. The rows expect center only for
        // coordinates that are not finite.
        row("centre is right", 0, 0, ShotDirection::right);
        row("within 1e-10 of the centre", 5e-11, -5e-11, ShotDirection::right);
        row("x nearly zero", 1e-11, -2, ShotDirection::up);
        row("NaN", kNaN, 1, ShotDirection::center);
        row("infinite", 1, kInf, ShotDirection::center);

        // Sector bounds: θ is measured clockwise on the screen from the right.
        auto polar = [&](const char* name, double degrees, ShotDirection d) {
            const double t = degrees * std::numbers::pi / 180;
            row(name, 10 * std::cos(t), 10 * std::sin(t), d);
        };
        // A sector is 45° wide and centred on its direction, so right ends at 22.5° and begins
        // again at 337.5°. The rows stay 0.1° off a bound so that rounding in cos and sin cannot
        // tip them over.
        polar("22.4°", 22.4, ShotDirection::right);
        polar("22.6°", 22.6, ShotDirection::downRight);
        polar("67.4°", 67.4, ShotDirection::downRight);
        polar("67.6°", 67.6, ShotDirection::down);
        polar("157.6°", 157.6, ShotDirection::left);
        polar("202.4°", 202.4, ShotDirection::left);
        polar("202.6°", 202.6, ShotDirection::upLeft);
        polar("292.4°", 292.4, ShotDirection::up);
        polar("292.6°", 292.6, ShotDirection::upRight);
        polar("337.4°", 337.4, ShotDirection::upRight);
        polar("337.6°", 337.6, ShotDirection::right);
        polar("359.9°", 359.9, ShotDirection::right);
    }
    void direction() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, expected);
        // The tavik:: prefix is needed because the slot of the same name hides the free function
        // inside this class. Comparing the texts makes a mismatch readable.
        QCOMPARE(directionText(tavik::direction(x, y)),
                 directionText(static_cast<ShotDirection>(expected)));
    }

    void nearlyEqual() {
        // The two differences, 5e-11 and 2e-10, enclose a tolerance of 1e-10.
        QVERIFY(tavik::nearlyEqual(1.0, 1.0 + 5e-11));
        QVERIFY(!tavik::nearlyEqual(1.0, 1.0 + 2e-10));
        QVERIFY(!tavik::nearlyEqual(kNaN, kNaN));
    }
};

QTEST_MAIN(TestScoreCalculator)
#include "test_score_calculator.moc"
