/*
 * Checks the figures computed from a group of shots, and the texts made from them, against values
 * worked out by hand. Hits become group figures, the figures and a click value become a sight
 * correction, and that becomes a sentence, so the correction cases run through the whole chain.
 * Click values are stored and read back through a preferences file in a temporary folder. Shot
 * timing and match time are worked out from arrival times in milliseconds, where 0 means not
 * recorded. The spread is also compared with a slow check of every pair on random groups.
 */
#include <qcoro/qcorotask.h>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <vector>

#include "results/group_figures.h"
#include "results/result_texts.h"
#include "results/shot_timing.h"
#include "results/sight_clicks.h"
#include "results/sight_correction.h"
#include "session/session_model.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

using namespace tavik;

// QTest keeps the cells of a data table as QVariant values, so the column types are declared as
// metatypes here. The macro has to stand at global scope, outside any namespace. The Millis alias
// below is the same type as the optional integer, so it needs no declaration of its own.
Q_DECLARE_METATYPE(std::vector<tavik::GroupPoint>)
Q_DECLARE_METATYPE(tavik::ShotDirection)
Q_DECLARE_METATYPE(std::optional<tavik::ClickValue>)
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::vector<tavik::Shot>)

namespace {

// Reference answer for the spread: measures each pair once, because j starts after i. The cost
// grows with the square of the number of points, which is fine for small test groups. Fewer than
// two points give 0.
double bruteForceSpread(const std::vector<GroupPoint>& points) {
    double best = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            best = std::max(best, std::hypot(points[i].x - points[j].x, points[i].y - points[j].y));
        }
    }
    return best;
}

// Shots that arrived at these moments (0: not recorded).
std::vector<Shot> arrivingAt(std::initializer_list<std::int64_t> arrivals) {
    std::vector<Shot> shots;
    for (const std::int64_t arrival : arrivals) {
        Shot shot;
        // The size is read before the shot is added, so numbering starts at 1.
        shot.number = static_cast<std::int64_t>(shots.size()) + 1;
        shot.arrivedAt = arrival;
        shots.push_back(shot);
    }
    return shots;
}

using Millis = std::optional<std::int64_t>;

}  // namespace

// QTest runs each private slot as a test. A slot named like another with _data added fills the
// table first, and the plain slot then runs once per row. Renaming one of a pair without the other
// breaks the link, and QFETCH would find no data.
class TestGroupFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void figures_data() {
        QTest::addColumn<std::vector<GroupPoint>>("hits");
        QTest::addColumn<double>("meanX");
        QTest::addColumn<double>("meanY");
        QTest::addColumn<ShotDirection>("direction");
        QTest::addColumn<double>("meanRadius");
        QTest::addColumn<double>("spread");

        const double r2 = std::sqrt(2.0);
        // y is downwards: a hit above the centre has a negative y.
        QTest::newRow("one shot") << std::vector<GroupPoint>{{0, -5}} << 0.0 << -5.0
                                  << ShotDirection::up << 0.0 << 0.0;
        // The mean is (-1 + 3) / 2 = 1. Both hits lie 2 from it, so the mean radius is 2, while
        // the spread is the full 4 between them.
        QTest::newRow("two shots") << std::vector<GroupPoint>{{-1, 0}, {3, 0}} << 1.0 << 0.0
                                   << ShotDirection::right << 2.0 << 4.0;
        // Points on one line enclose no area, and they are given out of order so that the farthest
        // pair is not simply the first and last. From the mean (1.5, 1.5) the distances are half
        // of r2 twice and 1.5 times r2 twice, which average to r2.
        QTest::newRow("collinear") << std::vector<GroupPoint>{{2, 2}, {0, 0}, {3, 3}, {1, 1}} << 1.5
                                   << 1.5 << ShotDirection::downRight << r2 << 3 * r2;
        // Five equal points leave no direction and no distance: the spread has to be 0 although
        // there is more than one hit.
        QTest::newRow("all at the centre") << std::vector<GroupPoint>(5, GroupPoint{0, 0}) << 0.0
                                           << 0.0 << ShotDirection::center << 0.0 << 0.0;
        QTest::newRow("a square") << std::vector<GroupPoint>{{2, 2}, {-2, 2}, {-2, -2}, {2, -2}}
                                  << 0.0 << 0.0 << ShotDirection::center << 2 * r2 << 4 * r2;
        // The same square with a hole in its middle and one corner hit twice: the spread is
        // still the diagonal; the mean moves towards the corner hit twice (1/3, -1/3).
        const double meanRadius =
            (std::hypot(5.0, 7.0) + std::hypot(7.0, 7.0) + std::hypot(1.0, 1.0) +
             std::hypot(7.0, 5.0) + 2 * std::hypot(5.0, 5.0)) /
            3.0 / 6.0;
        // The mean is (2/6, -2/6). The distance from it to (2, 2) is hypot(5/3, 7/3), hence the
        // hypot(5, 7) over 3 above; the doubled corner counts twice, and the sum is divided by the
        // 6 hits.
        QTest::newRow("a square, filled")
            << std::vector<GroupPoint>{{2, 2}, {-2, 2}, {0, 0}, {-2, -2}, {2, -2}, {2, -2}}
            << 1.0 / 3 << -1.0 / 3 << ShotDirection::upRight << meanRadius << 4 * r2;
    }

    void figures() {
        QFETCH(std::vector<GroupPoint>, hits);
        QFETCH(double, meanX);
        QFETCH(double, meanY);
        QFETCH(ShotDirection, direction);
        QFETCH(double, meanRadius);
        QFETCH(double, spread);
        const std::optional<GroupFigures> figures = groupFigures(std::span<const GroupPoint>(hits));
        // A failed QVERIFY returns from the slot, so the optional is not dereferenced below when
        // it is empty.
        QVERIFY(figures.has_value());
        QCOMPARE(figures->hitCount, static_cast<std::int64_t>(hits.size()));
        QVERIFY(near(figures->meanX, meanX));
        QVERIFY(near(figures->meanY, meanY));
        QCOMPARE(figures->meanDirection, direction);
        QVERIFY2(near(figures->meanRadius, meanRadius),
                 qPrintable(QString::number(figures->meanRadius)));
        QVERIFY2(near(figures->extremeSpread, spread),
                 qPrintable(QString::number(figures->extremeSpread)));
    }

    // Misses (no score, or no measured position) are no hits; no hits, no figures.
    void missesAreLeftOut() {
        Shot hit;
        hit.x = 1.0;
        hit.y = 2.0;
        hit.score = 9.1;
        Shot zero = hit;
        zero.x = 80.0;
        zero.score = 0.0;
        Shot unmeasured = hit;
        unmeasured.x = std::nan("");
        const std::vector<Shot> shots{zero, hit, unmeasured};
        QCOMPARE(hitsOf(shots), (std::vector<GroupPoint>{{1.0, 2.0}}));
        // The span covers just the first shot, the one with score 0. A list that is not empty but
        // holds no hit must give no figures, the same as the empty list on the next line.
        QVERIFY(!groupFigures(std::span<const Shot>(shots.data(), 1)).has_value());
        QVERIFY(!groupFigures(std::span<const GroupPoint>()).has_value());
    }

    // The hull and the calipers against every pair, on random groups that hold repeated and
    // collinear holes (points on a coarse grid) and on round groups like real ones.
    // The sight correction of a group: the mean point of impact taken back to the centre, in
    // whole clicks where a click value is set, else in millimetres.
    void sightCorrection_data() {
        QTest::addColumn<std::vector<GroupPoint>>("hits");
        QTest::addColumn<std::optional<ClickValue>>("click");
        QTest::addColumn<QString>("text");

        const std::optional<ClickValue> none;
        const std::optional<ClickValue> quarter = ClickValue{0.25, 0.25};
        // A face whose sight moves the impact 2 mm across and 1.5 mm up or down per click.
        const std::optional<ClickValue> uneven = ClickValue{2.0, 1.5};
        const std::vector<GroupPoint> three{{-1, 0}, {-1, 0}, {-1, 0}};
        // y is downwards: a group above the centre has a negative y.
        QTest::newRow("left, in mm") << three << none << "Move the group 1.0 mm right";
        // The mean is 1 mm left and a click moves 0.25 mm, so 1 / 0.25 = 4 clicks. The correction
        // points the opposite way to the error.
        QTest::newRow("left, in clicks") << three << quarter << "4 clicks right";
        // The mean is about (2.03, 1.0). Across, 2.03 / 2.0 rounds to 1 click; up, 1.0 / 1.5 is
        // about 0.67 and also rounds to 1. Different values per axis show up a mix-up of the two.
        QTest::newRow("right and low")
            << std::vector<GroupPoint>{{2.0, 1.0}, {2.2, 1.2}, {1.9, 0.8}} << uneven
            << "1 click left, 1 click up";
        QTest::newRow("high, mm") << std::vector<GroupPoint>{{0, -1.8}, {0, -2.0}, {0, -1.6}}
                                  << none << "Move the group 1.8 mm down";
        QTest::newRow("both axes in mm")
            << std::vector<GroupPoint>{{-1.8, 0.9}, {-1.7, 1.0}, {-1.9, 0.8}} << none
            << "Move the group 1.8 mm right, 0.9 mm up";
        // Within half a click a direction is left out; just over it is one click.
        QTest::newRow("within half a click")
            << std::vector<GroupPoint>{{0.9, -0.7}, {1.0, -0.75}, {1.1, -0.8}} << uneven
            << "No correction: the group is centred";
        // 1.01 / 2.0 = 0.505 rounds up to one click. The row before has its mean at (1.0, -0.75),
        // exactly half a click on both axes, and gives no move.
        QTest::newRow("just over half a click")
            << std::vector<GroupPoint>{{1.01, 0}, {1.01, 0}, {1.01, 0}} << uneven << "1 click left";
        // No hole needs to be at the centre: the offsets cancel, and the mean is what counts.
        QTest::newRow("centred in mm")
            << std::vector<GroupPoint>{{0.02, -0.04}, {-0.02, 0.04}, {0, 0}} << none
            << "No correction: the group is centred";
        // 5.0 / 1.5 is about 3.3, so 3 clicks. The correction is still given for fewer than 3
        // hits, with the doubt added to the text.
        QTest::newRow("a single hit is uncertain") << std::vector<GroupPoint>{{0, 5.0}} << uneven
                                                   << "3 clicks up (uncertain: fewer than 3 hits)";
        QTest::newRow("two hits are uncertain")
            << std::vector<GroupPoint>{{3.0, 0}, {3.0, 0}} << none
            << "Move the group 3.0 mm left (uncertain: fewer than 3 hits)";
        // A click value of 0 or not a number is no click value.
        QTest::newRow("unusable click value")
            << three << std::optional(ClickValue{0.0, 1.0}) << "Move the group 1.0 mm right";
        QTest::newRow("not a number") << three << std::optional(ClickValue{std::nan(""), 1.0})
                                      << "Move the group 1.0 mm right";
    }

    void sightCorrection() {
        QFETCH(std::vector<GroupPoint>, hits);
        QFETCH(std::optional<ClickValue>, click);
        QFETCH(QString, text);
        // The namespace is needed because this slot has the same name and would hide the free
        // function.
        const auto correction = tavik::sightCorrection(groupFigures(hits), click);
        QVERIFY(correction);
        QCOMPARE(sightCorrectionText(*correction), text);
    }

    void sightCorrectionLeavesMissesOut() {
        // No hit: no correction.
        QVERIFY(!tavik::sightCorrection(std::nullopt, ClickValue{1, 1}));
        // A miss far to the right does not pull the group: only the three hits count.
        std::vector<Shot> shots(4);
        for (std::size_t k = 0; k < 3; ++k) {
            shots[k].x = -2.0;
            shots[k].score = 9.0;
        }
        // If this shot counted, the mean would be (3 * -2 + 400) / 4 = 98.5 and the correction
        // would turn to the left.
        shots[3].x = 400.0;
        shots[3].score = 0.0;
        const auto correction =
            tavik::sightCorrection(groupFigures(std::span<const Shot>(shots)), ClickValue{1, 1});
        QVERIFY(correction);
        QCOMPARE(correction->hitCount, 3);
        QVERIFY(!correction->uncertain);
        // The mean is 2 mm left; at 1 mm per click that makes 2.0 mm and 2 clicks to the right. An
        // axis that needs no move is an empty optional, not a move of 0 clicks.
        QCOMPARE(correction->horizontal, std::optional(SightMove{SightDirection::right, 2.0, 2}));
        QCOMPARE(correction->vertical, std::nullopt);
    }

    // Click values are kept per face; a hand-edited record is read as far as it holds.
    void clickValuesPerFace() {
        QTemporaryDir dir;
        // The file lies in the temporary folder, so the test does not depend on stored settings
        // and does not change them.
        PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
        TargetDefinition rifle;
        rifle.uuid = QStringLiteral("rifle");
        TargetDefinition pistol;
        pistol.uuid = QStringLiteral("pistol");
        QCOMPARE(storedClickValue(preferences, rifle), std::nullopt);

        // Storing is a coroutine; waitFor runs it to its end and hands back its result, so the
        // reads below see the finished write.
        QVERIFY(QCoro::waitFor(storeClickValue(preferences, rifle, ClickValue{0.25, 0.5})));
        QVERIFY(QCoro::waitFor(storeClickValue(preferences, pistol, ClickValue{2.0, 2.0})));
        QCOMPARE(storedClickValue(preferences, rifle), std::optional(ClickValue{0.25, 0.5}));
        QCOMPARE(storedClickValue(preferences, pistol), std::optional(ClickValue{2.0, 2.0}));
        // Forgetting one keeps the other; a value that cannot be used is refused.
        QVERIFY(QCoro::waitFor(storeClickValue(preferences, rifle, std::nullopt)));
        // A negative value makes the store return false, and the pistol's earlier value has to
        // survive the refusal, as checked below.
        QVERIFY(!QCoro::waitFor(storeClickValue(preferences, pistol, ClickValue{-1.0, 2.0})));
        QCOMPARE(storedClickValue(preferences, rifle), std::nullopt);
        QCOMPARE(storedClickValue(preferences, pistol), std::optional(ClickValue{2.0, 2.0}));

        // Each pair holds the raw text of the whole record and whether the pistol still gets a
        // value from it. Both members must be present as numbers in a usable range: 0, 1e300 and
        // the string "1" are turned down. In the last row the stray member "x" does not spoil the
        // pistol's entry.
        const std::vector<std::pair<QString, bool>> edited{
            {QStringLiteral("not json"), false},
            {QStringLiteral("[1, 2]"), false},
            {QStringLiteral(R"({"pistol": 3})"), false},
            {QStringLiteral(R"({"pistol": {"horizontalMm": 1}})"), false},
            {QStringLiteral(R"({"pistol": {"horizontalMm": "1", "verticalMm": 1}})"), false},
            {QStringLiteral(R"({"pistol": {"horizontalMm": 0, "verticalMm": 1}})"), false},
            {QStringLiteral(R"({"pistol": {"horizontalMm": 1e300, "verticalMm": 1}})"), false},
            {QStringLiteral(R"({"pistol": {"horizontalMm": 1, "verticalMm": 1.5}, "x": 1})"), true},
        };
        for (const auto& [text, read] : edited) {
            // Writes the text straight under the key, past the checks in storeClickValue, as an
            // edit by hand would.
            QCoro::waitFor(preferences.setString(PreferenceKeys::sightClickValues, text));
            QCOMPARE(storedClickValue(preferences, pistol).has_value(), read);
        }
        // A value kept over an unreadable record replaces it.
        QCoro::waitFor(
            preferences.setString(PreferenceKeys::sightClickValues, QStringLiteral("{")));
        QVERIFY(QCoro::waitFor(storeClickValue(preferences, rifle, ClickValue{1.0, 1.0})));
        QCOMPARE(storedClickValue(preferences, rifle), std::optional(ClickValue{1.0, 1.0}));
    }

    void shotTiming_data() {
        QTest::addColumn<std::vector<Shot>>("shots");
        QTest::addColumn<Millis>("duration");
        QTest::addColumn<Millis>("average");
        QTest::addColumn<Millis>("longest");
        // A common base for the arrivals; the expected values depend on the differences alone.
        const std::int64_t t = 1765870000000;
        const Millis none;
        QTest::newRow("no shot") << arrivingAt({}) << none << none << none;
        // A single shot gives no duration either: the result is empty, not 0.
        QTest::newRow("one shot: nothing between shots") << arrivingAt({t}) << none << none << none;
        QTest::newRow("equal gaps") << arrivingAt({t, t + 25000, t + 50000, t + 75000})
                                    << Millis(75000) << Millis(25000) << Millis(25000);
        // Three gaps of 10000, 10000 and 62000 add up to 82000. The average, 82000 / 3, is given
        // in whole milliseconds as 27333.
        QTest::newRow("one long pause") << arrivingAt({t, t + 10000, t + 20000, t + 82000})
                                        << Millis(82000) << Millis(27333) << Millis(62000);
        QTest::newRow("arrivals not recorded") << arrivingAt({0, 0, 0}) << none << none << none;
        // A recording from before the arrivals were kept, continued by a program that keeps
        // them: the span is not known, the gaps between known arrivals are.
        QTest::newRow("first arrivals not recorded")
            << arrivingAt({0, 0, t, t + 4000, t + 10000}) << none << Millis(5000) << Millis(6000);
        // The step from t + 10000 to t + 5000 is negative and is left out, so 3000 is the one gap
        // that counts. The last arrival lies before the first, and no duration is given.
        QTest::newRow("clock set back between two shots")
            << arrivingAt({t + 10000, t + 5000, t + 8000}) << none << Millis(3000) << Millis(3000);
    }

    void shotTiming() {
        QFETCH(std::vector<Shot>, shots);
        QFETCH(Millis, duration);
        QFETCH(Millis, average);
        QFETCH(Millis, longest);
        const ShotTiming timing = tavik::shotTiming(shots);
        QCOMPARE(timing.duration, duration);
        QCOMPARE(timing.averageGap, average);
        QCOMPARE(timing.longestGap, longest);
    }

    // The match counts from its start, not from the sighting shots, and a match started again
    // from its new start; a match whose start is not recorded from its first shot.
    void matchElapsedCountsFromTheMatchStart_data() {
        // The later start comes first in each row, and 0 means that the match is not started
        // again.
        QTest::addColumn<std::int64_t>("secondStart");
        QTest::addColumn<std::int64_t>("firstStart");
        QTest::addColumn<Millis>("elapsed");
        const std::int64_t t = 1765870000000;
        // The last shot arrives at t + 100000, 40000 after the start at t + 60000. In the next row
        // the last shot is at t + 200000 and the new start at t + 150000, which gives 50000.
        // Without a recorded start, time runs from the first match shot: 100000 - 70000 = 30000.
        QTest::newRow("started once") << std::int64_t(0) << t + 60000 << Millis(40000);
        QTest::newRow("started again") << t + 150000 << t + 60000 << Millis(50000);
        QTest::newRow("start not recorded") << std::int64_t(0) << std::int64_t(0) << Millis(30000);
    }

    void matchElapsedCountsFromTheMatchStart() {
        QFETCH(std::int64_t, secondStart);
        QFETCH(std::int64_t, firstStart);
        QFETCH(Millis, elapsed);
        const std::int64_t t = 1765870000000;
        auto face = std::make_shared<TargetDefinition>();
        face->defaultShotsPerSerie = 10;
        SessionState state{newSession(face), false};
        std::int64_t number = 0;
        // Captures by reference, so each call numbers the next shot and replaces the session
        // inside the shared state. The arrival is passed to addShot apart from the event, whose
        // own values are just the running number.
        const auto fire = [&](std::int64_t arrival) {
            ++number;
            const ScoredShotEvent event{
                0.0, 0.0, number, 10.0, number, false, ShotDirection::center};
            state.session = addShot(state, event, 4.5, std::nullopt, arrival);
        };
        // Two sighting shots before the start; if they counted, the elapsed times would come out
        // longer.
        fire(t);
        fire(t + 20000);
        state = startMatch(state, firstStart).second;
        // A match that has started but has no shot yet has an empty elapsed time, whatever was
        // fired before.
        QCOMPARE(matchElapsed(*state.session.matchSeries), Millis());
        fire(t + 70000);
        fire(t + 100000);
        // In rows without a second start the shots below are not fired, so t + 100000 stays the
        // last arrival.
        if (secondStart > 0) {
            state = startMatch(state, secondStart).second;
            fire(t + 170000);
            fire(t + 200000);
        }
        QCOMPARE(matchElapsed(*state.session.matchSeries), elapsed);
    }

    void timeSpanTexts_data() {
        QTest::addColumn<std::int64_t>("milliseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << std::int64_t(0) << "0 s";
        QTest::newRow("rounded to the second") << std::int64_t(24500) << "25 s";
        QTest::newRow("just under a minute") << std::int64_t(59499) << "59 s";
        // Rounding comes before the choice of form: 59500 ms becomes 60 s and is shown as 1:00,
        // not as 60 s.
        QTest::newRow("a minute once rounded") << std::int64_t(59500) << "1:00";
        QTest::newRow("minutes") << std::int64_t(252000) << "4:12";
        QTest::newRow("just under an hour") << std::int64_t(3599000) << "59:59";
        // 3909 s is 1 h, 5 min and 9 s. Once hours are shown, the minutes are padded to two digits
        // as well.
        QTest::newRow("hours") << std::int64_t(3909000) << "1:05:09";
    }

    void timeSpanTexts() {
        QFETCH(std::int64_t, milliseconds);
        QFETCH(QString, text);
        QCOMPARE(result_texts::timeSpan(milliseconds), text);
    }

    void spreadIsTheLargestDistance() {
        // The fixed seed gives the same groups in each run, so a failing round can be repeated
        // from its number.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 400; ++round) {
            // Gives 2 to 61 points, so there is at least one pair to measure.
            const int n = 2 + static_cast<int>(random.bounded(60));
            std::vector<GroupPoint> points;
            for (int i = 0; i < n; ++i) {
                // Even rounds use whole coordinates from -3 to 2. That grid has just 36 places, so
                // larger groups are bound to repeat holes, and many lie on common lines.
                if (round % 2 == 0) {
                    points.push_back({static_cast<double>(random.bounded(6)) - 3.0,
                                      static_cast<double>(random.bounded(6)) - 3.0});
                } else {
                    const double angle = random.bounded(2 * M_PI);
                    // The square root spreads the points evenly over a disc of radius 10; without
                    // it they would crowd towards the centre.
                    const double radius = 10.0 * std::sqrt(random.generateDouble());
                    points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
                }
            }
            QVERIFY2(near(extremeSpread(points), bruteForceSpread(points)),
                     qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

private:
    // Absolute tolerance for values that carry rounding errors, such as a mean of 1/3. A NaN on
    // either side makes the comparison false, so it fails the check.
    static bool near(double a, double b) { return std::abs(a - b) < 1e-9; }
};

// Creates a QCoreApplication without a GUI, which is enough for the tests and for waiting on
// coroutines.
QTEST_GUILESS_MAIN(TestGroupFigures)

#include "test_group_figures.moc"
