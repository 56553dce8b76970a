/*
 * Checks the session operations as plain functions on values: each takes a session or state and
 * gives back a new one, and what was handed out before must stay as it was. Small helpers build
 * targets, shots and states, and most tests chain fire() and started() to reach the situation they
 * need. verifyInvariants() states the rules that tie the series, the flat shot list and the match
 * aggregate together, and is run after many of the steps. Tables feed the cases for opening
 * series, building shots, adding totals and moving the focus. No device, file or controller takes
 * part.
 */
#include <QList>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "core/failures.h"
#include "session/session_model.h"

using namespace tavik;

using OptionalScore = std::optional<ScoreResult>;
using FocusMove = Session (*)(const Session&);

// Test columns pass through Qt's meta-type system, so their types are declared to it, and this has
// to happen outside any namespace.
Q_DECLARE_METATYPE(tavik::AnyShotEvent)
Q_DECLARE_METATYPE(OptionalScore)
Q_DECLARE_METATYPE(tavik::Shot)
Q_DECLARE_METATYPE(tavik::ScoreTotals)

namespace tavik {
// Readable failure messages for QCOMPARE.
char* toString(const Shot& shot) {
    // QCOMPARE finds this overload through the argument's namespace and frees the returned array,
    // so it must come from QTest::toString. The direction is printed although Shot's equality
    // leaves it out.
    return QTest::toString(QStringLiteral("Shot(x %1, y %2, time %3, score %4, number %5, "
                                          "innerTen %6, %7, caliber %8)")
                               .arg(shot.x)
                               .arg(shot.y)
                               .arg(shot.time)
                               .arg(shot.score)
                               .arg(shot.number)
                               .arg(shot.innerTen)
                               .arg(tavik::directionText(shot.direction))
                               .arg(shot.caliber));
}
char* toString(const ScoreTotals& totals) {
    // Seventeen digits tell any two different doubles apart. With the usual six, two sums that
    // differ in their last bit would print alike in a failure message.
    return QTest::toString(QStringLiteral("ScoreTotals(%1, %2, %3, %4)")
                               .arg(totals.decimalSum, 0, 'g', 17)
                               .arg(totals.integerSum)
                               .arg(totals.innerTenCount)
                               .arg(tavik::directionText(totals.meanDirection)));
}
}  // namespace tavik

namespace {

constexpr double kCaliber = 4.5;

// Each call makes a separate target, and sessions compare targets by entry. Tests that compare
// whole sessions therefore call this once and share the result.
TargetRef makeTarget(std::int64_t shotsPerSerie) {
    auto target = std::make_shared<TargetDefinition>();
    target->uuid = QStringLiteral("test-target");
    target->defaultShotsPerSerie = shotsPerSerie;
    return target;
}

SessionState freshState(std::int64_t shotsPerSerie) {
    return {newSession(makeTarget(shotsPerSerie)), false};
}

// A plain shot at (time, 0) scored as given; the time makes every shot distinct.
SessionState fire(const SessionState& state, std::int64_t time, double score = 9.0,
                  bool innerTen = false) {
    // Position and time come from the same value, so two shots with different times also differ in
    // x. The score is handed in ready, so the target needs no rings.
    const ShotEvent event{static_cast<double>(time), 0.0, time};
    return {addShot(state, event, kCaliber, ScoreResult{innerTen, score}), state.isMatch};
}

// Keeps the second of the two states, the one with the new series, and drops the announcement.
SessionState started(const SessionState& state) {
    return startMatch(state).second;
}

// Time and number are the same for all of these shots, and the direction is always center. That
// suits the totals, which rest on position, score and inner ten.
Shot shotAt(double x, double y, double score, bool innerTen = false) {
    return Shot{x, y, 0, score, 1, innerTen, ShotDirection::center, kCaliber};
}

// append() leaves its list alone and returns the longer one, so the result has to be assigned
// back.
ShotList listOf(const QList<Shot>& shots) {
    ShotList list;
    for (const Shot& shot : shots) {
        list = list.append(shot);
    }
    return list;
}

// What must hold for every session that the operations build.
void verifyInvariants(const Session& session) {
    // A failing check leaves this function but not its caller; a caller that loops has to ask
    // currentTestFailed() itself. The sighting series exists from the start, which makes front()
    // valid below.
    QVERIFY(!session.series.empty());
    const Series& sighting = session.series.front();
    QCOMPARE(sighting.index, 0);
    QVERIFY(!sighting.isMatch);
    QVERIFY(!sighting.totals);

    ShotList concatenated;
    for (std::size_t k = 0; k < session.series.size(); ++k) {
        const Series& series = session.series[k];
        // A series' index is its place in the list. With the sighting at 0, match series 1 stands
        // at position 1.
        QCOMPARE(series.index, static_cast<std::int64_t>(k));
        QCOMPARE(series.isMatch, k > 0);
        QVERIFY(series.target == session.target);
        if (series.isMatch && !series.shots.empty()) {
            QCOMPARE(series.totals, totalsOf(series.shots));
        } else if (series.isMatch) {
            // A match series without shots has no totals at all, rather than totals of zero.
            QVERIFY(!series.totals);
        }
        for (const Shot& shot : series.shots) {
            concatenated = concatenated.append(shot);
        }
    }
    // The flat list is the series laid end to end, in order, with the sighting shots first. Shots
    // left behind by a restarted match stay in both.
    QVERIFY(concatenated == session.shots);

    if (session.matchSeries) {
        // The aggregate has index 0, like the sighting series; isMatch tells the two apart. After
        // a restart it covers the shots since the last start, so it can hold fewer than the match
        // series together.
        QCOMPARE(session.matchSeries->index, 0);
        QVERIFY(session.matchSeries->isMatch);
        QCOMPARE(session.matchSeries->totals,
                 session.matchSeries->shots.empty()
                     ? std::nullopt
                     : std::optional(totalsOf(session.matchSeries->shots)));
    }
}

// A state and its shots by label, so that the table of focus moves can name a shot instead of
// giving its position.
struct Fixture {
    SessionState state;
    std::map<QString, Shot> shots;
};

// "plain": sighting s1 s2 | series 1: m1 m2 m3 | series 2: m4 m5 (3 shots a series)
// "gap":   sighting s1 s2 | series 1 empty (match started twice) | series 2: m1 m2
// "empty": no shots at all
Fixture makeFixture(const QString& name) {
    Fixture f{freshState(3), {}};
    std::int64_t time = 0;
    auto fireNamed = [&](const QString& label) {
        // The time is raised before each shot, so no two shots of a fixture are equal and a label
        // stands for one shot.
        f.state = fire(f.state, ++time);
        f.shots[label] = f.state.session.shots.back();
    };
    if (name == QLatin1String("empty")) {
        return f;
    }
    fireNamed(QStringLiteral("s1"));
    fireNamed(QStringLiteral("s2"));
    f.state = started(f.state);
    if (name == QLatin1String("gap")) {
        // A second start with no shot between leaves series 1 empty and opens series 2, where the
        // shots then go.
        f.state = started(f.state);
        fireNamed(QStringLiteral("m1"));
        fireNamed(QStringLiteral("m2"));
        return f;
    }
    // With three shots a series, m1 to m3 fill series 1 and m4 opens series 2.
    for (int i = 1; i <= 5; ++i) {
        fireNamed(QStringLiteral("m%1").arg(i));
    }
    return f;
}

// Lets a table row name its operation in text. The map is built once and returned by reference.
const std::map<QString, FocusMove>& focusMoves() {
    static const std::map<QString, FocusMove> moves{
        {QStringLiteral("previous"), &selectPreviousShot},
        {QStringLiteral("next"), &selectNextShot},
        {QStringLiteral("first"), &selectFirstShot},
        {QStringLiteral("last"), &selectLastShot},
        {QStringLiteral("seriesStart"), &selectSeriesStart},
        {QStringLiteral("seriesEnd"), &selectSeriesEnd},
    };
    return moves;
}

}  // namespace

class TestSessionModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The sighting series is there before the first shot, so an operation can rely on at least one
    // series.
    void newSessionHasOnlyAnEmptySightingSeries() {
        const TargetRef target = makeTarget(10);
        const Session session = newSession(target);
        QVERIFY(session.target == target);
        QVERIFY(session.shots.empty());
        QCOMPARE(session.series.size(), std::size_t{1});
        QVERIFY(session.series.front().shots.empty());
        QVERIFY(!session.currentShot && !session.matchSeries);
        QVERIFY(!session.shooterName && !session.shooterNumber);
        verifyInvariants(session);
    }

    void seriesOpening_data() {
        QTest::addColumn<qint64>("perSerie");
        QTest::addColumn<int>("sightingShots");
        QTest::addColumn<int>("matchShots");
        QTest::addColumn<QList<int>>("sizes");  // shots per series, sighting first

        // The tenth shot fills the series but opens no new one; series 2 waits for the eleventh,
        // so no empty series trails behind a full one.
        QTest::newRow("10 a series, full series stays last")
            << qint64{10} << 0 << 10 << QList<int>{0, 10};
        QTest::newRow("11th shot opens series 2") << qint64{10} << 0 << 11 << QList<int>{0, 10, 1};
        // 25 match shots split into 10, 10 and 5. The three sighting shots do not use up places in
        // series 1.
        QTest::newRow("sighting shots do not count")
            << qint64{10} << 3 << 25 << QList<int>{3, 10, 10, 5};
        // The start opens series 1 with no shots in it. A series for zero shots is full at once,
        // so the first shot already opens series 2, and series 1 stays empty: 0, 0, 1, 1, 1.
        QTest::newRow("0 a series: every shot opens one")
            << qint64{0} << 0 << 3 << QList<int>{0, 0, 1, 1, 1};
        // A negative size behaves like zero: one sighting shot, the empty series 1, then a series
        // for each of the two match shots.
        QTest::newRow("negative a series") << qint64{-2} << 1 << 2 << QList<int>{1, 0, 1, 1};
    }
    void seriesOpening() {
        QFETCH(qint64, perSerie);
        QFETCH(int, sightingShots);
        QFETCH(int, matchShots);
        QFETCH(QList<int>, sizes);

        SessionState state = freshState(perSerie);
        std::int64_t time = 0;
        for (int i = 0; i < sightingShots; ++i) {
            state = fire(state, ++time);
        }
        state = started(state);
        for (int i = 0; i < matchShots; ++i) {
            // Inner tens alternate, so that the totals checked by verifyInvariants() change in
            // more than the sum.
            state = fire(state, ++time, 9.5, i % 2 == 0);
            // The new shot is the focus and the last shot of the last series.
            QCOMPARE(*state.session.currentShot, state.session.shots.back());
            QCOMPARE(state.session.series.back().shots.back(), state.session.shots.back());
            verifyInvariants(state.session);
            // The checks inside verifyInvariants() cannot leave this loop by themselves; without
            // this the test would go on and report the same fault for the shots that follow.
            if (QTest::currentTestFailed()) {
                return;
            }
        }

        const Session& session = state.session;
        QList<int> actual;
        for (const Series& series : session.series) {
            actual.append(static_cast<int>(series.shots.size()));
        }
        QCOMPARE(actual, sizes);
        QCOMPARE(session.shots.size(), static_cast<std::size_t>(sightingShots + matchShots));
        QCOMPARE(session.matchSeries->shots.size(), static_cast<std::size_t>(matchShots));
        for (int i = 0; i < matchShots; ++i) {
            // Match numbers run on over the series: shot 11, the first in series 2, keeps number
            // 11.
            QCOMPARE(session.matchSeries->shots[i].number, i + 1);
        }
    }

    // The limit of ten a series holds for match series. The sighting takes 25 shots without
    // splitting, and gets neither totals nor a match aggregate.
    void sightingKeepsEveryShotWithoutTotals() {
        SessionState state = freshState(10);
        for (int i = 1; i <= 25; ++i) {
            state = fire(state, i);
        }
        const Session& session = state.session;
        QCOMPARE(session.series.size(), std::size_t{1});
        QCOMPARE(session.series.front().shots.size(), std::size_t{25});
        QVERIFY(!session.series.front().totals);
        QVERIFY(!session.matchSeries);
        verifyInvariants(session);
    }

    void shotNumbering() {
        SessionState state = freshState(10);
        QList<qint64> numbers;
        auto fireAndNote = [&](std::int64_t time) {
            state = fire(state, time);
            numbers.append(state.session.shots.back().number);
        };
        fireAndNote(1);
        fireAndNote(2);
        fireAndNote(3);
        state = started(state);
        fireAndNote(4);
        fireAndNote(5);
        state = started(state);
        fireAndNote(6);
        // Three sighting shots, two after the first start and one after the second: each start
        // begins again at 1, while the list of all shots keeps the six.
        QCOMPARE(numbers, (QList<qint64>{1, 2, 3, 1, 2, 1}));
        QCOMPARE(state.session.shots.size(), std::size_t{6});

        // A lane server's number is kept as delivered.
        const ScoredShotEvent scored{0.0, 0.0, 7, 9.0, 42, false, ShotDirection::up};
        // addShot() returns a session, so the match flag is put back by hand to form a state.
        state = {addShot(state, scored, kCaliber, std::nullopt), true};
        QCOMPARE(state.session.shots.back().number, 42);
        // and the next computed number still counts the match aggregate.
        state = fire(state, 8);
        // The aggregate holds the shot fired after the restart and the delivered one, so this is
        // the third. Counting on from 42 would give 43.
        QCOMPARE(state.session.shots.back().number, 3);
    }

    void shotBuilding_data() {
        QTest::addColumn<AnyShotEvent>("event");
        QTest::addColumn<OptionalScore>("score");
        QTest::addColumn<Shot>("expected");

        // The hit lies right of and above the centre. The y of 5 is stored as -5, and negative y
        // is above, hence upRight.
        QTest::newRow("plain shot: y negated, scored, numbered")
            << AnyShotEvent{ShotEvent{3.0, 5.0, 77}} << OptionalScore{{true, 9.5}}
            << Shot{3.0, -5.0, 77, 9.5, 1, true, ShotDirection::upRight, kCaliber};
        QTest::newRow("device y +5 is stored -5: above the centre")
            << AnyShotEvent{ShotEvent{0.0, 5.0, 1}} << OptionalScore{{false, 7.0}}
            << Shot{0.0, -5.0, 1, 7.0, 1, false, ShotDirection::up, kCaliber};
        // At (-0.3, 0.2) a compass direction could be given, but for a plain shot the top score of
        // 10.9 overrides it.
        QTest::newRow("10.9 is center wherever it lies")
            << AnyShotEvent{ShotEvent{-0.3, 0.2, 2}} << OptionalScore{{true, 10.9}}
            << Shot{-0.3, -0.2, 2, 10.9, 1, true, ShotDirection::center, kCaliber};
        // Negating a y of 0 gives -0.0, which compares equal to 0.0.
        QTest::newRow("10.8 gets its compass direction")
            << AnyShotEvent{ShotEvent{0.5, 0.0, 3}} << OptionalScore{{true, 10.8}}
            << Shot{0.5, -0.0, 3, 10.8, 1, true, ShotDirection::right, kCaliber};
        // The score handed in, 9.9 without an inner ten, differs from the delivered 3.3 on
        // purpose: it must be ignored.
        QTest::newRow("scored event taken as delivered, not rescored")
            << AnyShotEvent{ScoredShotEvent{5.0, 5.0, 9, 3.3, 42, true, ShotDirection::left}}
            << OptionalScore{{false, 9.9}}
            << Shot{5.0, -5.0, 9, 3.3, 42, true, ShotDirection::left, kCaliber};
        // No score is handed in at all, which a scored event allows. The rule that 10.9 means
        // center is for plain shots and leaves the delivered down alone.
        QTest::newRow("scored 10.9 keeps its delivered direction")
            << AnyShotEvent{ScoredShotEvent{1.0, 1.0, 10, 10.9, 7, true, ShotDirection::down}}
            << OptionalScore{} << Shot{1.0, -1.0, 10, 10.9, 7, true, ShotDirection::down, kCaliber};
    }
    void shotBuilding() {
        QFETCH(AnyShotEvent, event);
        QFETCH(OptionalScore, score);
        QFETCH(Shot, expected);

        const Session session = addShot(freshState(10), event, kCaliber, score);
        QCOMPARE(session.shots.size(), std::size_t{1});
        const Shot& shot = session.shots.front();
        QCOMPARE(shot, expected);
        // Shot's equality does not look at the direction, so the comparison above would pass with
        // a wrong one.
        QCOMPARE(shot.direction, expected.direction);
        QCOMPARE(*session.currentShot, expected);
    }

    // A plain event brings no score, so a missing one is an error. It is refused rather than
    // stored as a miss.
    void plainShotWithoutScoreIsRefused() {
        QVERIFY_THROWS_EXCEPTION(
            ArgumentError, (void)addShot(freshState(10), ShotEvent{1.0, 1.0, 1}, kCaliber, {}));
    }

    void totals_data() {
        QTest::addColumn<QList<Shot>>("shots");
        QTest::addColumn<ScoreTotals>("expected");

        // No shots means no mean point; the result is zeros and center, without a division by
        // zero.
        QTest::newRow("no shots") << QList<Shot>{} << ScoreTotals{0.0, 0, 0, ShotDirection::center};
        // Whole scores 9 + 10 + 8 make 27. The mean point is x (1 + 0 - 1) / 3 = 0 and y (2 + 0 +
        // 1) / 3 = 1, which lies below the centre, so down.
        QTest::newRow("9.9, 10.9, 8.0")
            << QList<Shot>{shotAt(1.0, 2.0, 9.9), shotAt(0.0, 0.0, 10.9, true),
                           shotAt(-1.0, 1.0, 8.0)}
            << ScoreTotals{9.9 + 10.9 + 8.0, 27, 1, ShotDirection::down};
        // 9 + 9 makes 18; flooring the sum of 19.0 would give 19.
        QTest::newRow("each score floored before adding")
            << QList<Shot>{shotAt(1.0, 0.0, 9.5), shotAt(1.0, 0.0, 9.5)}
            << ScoreTotals{19.0, 18, 0, ShotDirection::right};
        // Positions 2 and -2 cancel out to (0, 0), which counts as right. The center result
        // belongs to the empty list.
        QTest::newRow("mean point at the centre is right")
            << QList<Shot>{shotAt(2.0, 0.0, 10.0, true), shotAt(-2.0, 0.0, 10.0, true)}
            << ScoreTotals{20.0, 20, 2, ShotDirection::right};
        // The mean point is (0, -3), and negative y lies above the centre.
        QTest::newRow("mean point above the centre is up")
            << QList<Shot>{shotAt(1.0, -4.0, 7.0), shotAt(-1.0, -2.0, 7.0)}
            << ScoreTotals{14.0, 14, 0, ShotDirection::up};
    }
    void totals() {
        QFETCH(QList<Shot>, shots);
        QFETCH(ScoreTotals, expected);
        QCOMPARE(totalsOf(listOf(shots)), expected);
    }

    // The running sums must give exactly what a fold over each list gives, also for a
    // list whose storage has grown past it and for one branched off an older list.
    void totalsEqualTheFoldOfEveryList() {
        QList<Shot> shots;
        for (int i = 0; i < 1000; ++i) {
            // The remainders vary independently: scores run from 0.0 to 10.9 in tenths, x from
            // -3.1 to 2.9, y from -1.7 to 2.3. Many fractions give rounding a chance to show.
            shots.append(shotAt((i % 7) - 3.1, (i % 5) - 1.7, ((i * 37) % 110) / 10.0, i % 3 == 0));
        }
        // Adds in list order, because a sum of doubles depends on its order. Must not be given an
        // empty list, as it divides by the size.
        auto fold = [](const QList<Shot>& list) {
            double decimal = 0.0, x = 0.0, y = 0.0;
            std::int64_t integer = 0, inner = 0;
            for (const Shot& s : list) {
                decimal += s.score;
                integer += static_cast<std::int64_t>(std::floor(s.score));
                inner += s.innerTen ? 1 : 0;
                x += s.x;
                y += s.y;
            }
            const auto n = static_cast<double>(list.size());
            return ScoreTotals{decimal, integer, inner, direction(x / n, y / n)};
        };

        const ShotList half = listOf(shots.mid(0, 500));
        ShotList full = half;
        for (qsizetype i = 500; i < shots.size(); ++i) {
            full = full.append(shots[i]);
        }
        // Growing full went on in half's storage. This is checked first, since the comparisons
        // below mean little if the lists are separate.
        QVERIFY(full.sharesStorageWith(half));
        QVERIFY(std::equal(full.begin(), full.end(), shots.begin(), shots.end()));
        QCOMPARE(totalsOf(full), fold(shots));
        // half still ends at its 500 shots, although the storage behind it now holds 1000, and its
        // totals must not include the rest.
        QCOMPARE(totalsOf(half), fold(shots.mid(0, 500)));

        const Shot other = shotAt(40.0, 40.0, 1.0);
        // The place behind half's last shot already holds shot 500 of full, so this append has to
        // move to storage of its own.
        const ShotList branch = half.append(other);
        QVERIFY(!branch.sharesStorageWith(half));
        QCOMPARE(totalsOf(branch), fold(shots.mid(0, 500) << other));
        QCOMPARE(branch.size(), std::size_t{501});
        QCOMPARE(branch.back(), other);
        // The branch did not write over the shot that full keeps at the place where half ends.
        QCOMPARE(full[500], shots[500]);
    }

    void startMatchPublishesTwoStates() {
        SessionState state = freshState(10);
        state = fire(state, 1);
        state = fire(state, 2);
        state.session = setShooterData(state.session, QStringLiteral("Ann"), 7);

        // The first state differs from the old one in isMatch alone, so the focus is still set and
        // there is no aggregate yet. The second opens the series, creates the empty aggregate and
        // clears the focus, but keeps shots and shooter.
        const auto [announced, matchStarted] = startMatch(state);
        QVERIFY(announced.isMatch);
        QVERIFY(announced.session == state.session);
        QVERIFY(announced.session.currentShot);
        QVERIFY(!announced.session.matchSeries);

        const Session& session = matchStarted.session;
        QVERIFY(matchStarted.isMatch);
        QVERIFY(!session.currentShot);
        QVERIFY(session.shots == state.session.shots);
        QCOMPARE(session.series.size(), std::size_t{2});
        QVERIFY(session.series.back().shots.empty());
        QVERIFY(session.matchSeries && session.matchSeries->shots.empty());
        QCOMPARE(session.shooterName, QStringLiteral("Ann"));
        QCOMPARE(session.shooterNumber, 7);
        verifyInvariants(session);

        // Starting again while series 1 is part full leaves it behind and opens series 2.
        SessionState inMatch = fire(fire(matchStarted, 3), 4);
        const auto [again, restarted] = startMatch(inMatch);
        QVERIFY(again.session == inMatch.session);
        // The sighting, the part-full series 1 and the new series 2. The aggregate starts empty
        // again, while series 1 keeps its two shots.
        QCOMPARE(restarted.session.series.size(), std::size_t{3});
        QVERIFY(restarted.session.matchSeries->shots.empty());
        QVERIFY(!restarted.session.currentShot);
        const SessionState next = fire(restarted, 5);
        QCOMPARE(next.session.series[1].shots.size(), std::size_t{2});
        QCOMPARE(next.session.series[2].shots.size(), std::size_t{1});
        verifyInvariants(next.session);
    }

    void publishedValuesNeverChange() {
        // Two independent builds of the same session: the second shares no storage with
        // the first, so comparing them walks every list.
        const TargetRef target = makeTarget(3);
        // Both builds use the one target from above, because a session on another target would
        // count as different even with equal shots.
        auto build = [&] {
            SessionState state{newSession(target), false};
            state = fire(state, 1);
            state = started(state);
            state = fire(state, 2, 10.9, true);
            state = fire(state, 3, 8.0);
            return state;
        };
        const SessionState old = build();
        const SessionState twin = build();
        // Makes sure twin is a real second copy. If it shared storage with old, a change made
        // through that storage would alter both and go unseen.
        QVERIFY(!old.session.shots.sharesStorageWith(twin.session.shots));

        // Grow the newest value, branch off the old one, restart the match on it.
        SessionState newest = old;
        for (int i = 0; i < 20; ++i) {
            // Times from 100 up, and 500 and 600 below, cannot meet the times 1 to 3 of the first
            // build.
            newest = fire(newest, 100 + i);
        }
        QVERIFY(newest.session.shots.sharesStorageWith(old.session.shots));
        const SessionState branch = fire(old, 500, 1.0);
        const SessionState restarted = started(old);
        const SessionState branchOfNewest = fire(newest, 600);

        QVERIFY(old == twin);
        QCOMPARE(old.session.shots.size(), std::size_t{3});
        QCOMPARE(old.session.series.size(), std::size_t{2});
        QCOMPARE(old.session.series.back().shots.size(), std::size_t{2});
        // Whole scores 10 + 8 make 18, with one inner ten. The shots lie at x 2 and 3 with y 0, so
        // the mean point (2.5, 0) is to the right.
        QCOMPARE(old.session.matchSeries->totals,
                 (ScoreTotals{10.9 + 8.0, 18, 1, ShotDirection::right}));
        QCOMPARE(*old.session.currentShot, twin.session.shots.back());

        // The counts follow from the three shots of old: 3 + 20 = 23 for newest, 3 + 1 = 4 for the
        // branch, 23 + 1 = 24 for the last one.
        QCOMPARE(newest.session.shots.size(), std::size_t{23});
        QCOMPARE(branch.session.shots.size(), std::size_t{4});
        QCOMPARE(branch.session.shots.back().time, 500);
        QCOMPARE(branch.session.matchSeries->shots.size(), std::size_t{3});
        QCOMPARE(restarted.session.series.size(), std::size_t{3});
        QCOMPARE(branchOfNewest.session.shots.size(), std::size_t{24});
        for (const SessionState& state : {newest, branch, restarted, branchOfNewest}) {
            verifyInvariants(state.session);
        }
    }

    void equality() {
        const Shot shot{1.0, 2.0, 3, 9.9, 4, false, ShotDirection::up, kCaliber};
        Shot turned = shot;
        turned.direction = ShotDirection::left;
        // The direction is no part of a shot's identity: turning it keeps the shots equal.
        QCOMPARE(turned, shot);
        // One change for each field that does count, applied to a new copy each time, so a field
        // missing from the comparison is found by itself.
        const QList<void (*)(Shot&)> changes{
            [](Shot& s) { s.x += 0.1; },       [](Shot& s) { s.y += 0.1; },
            [](Shot& s) { ++s.time; },         [](Shot& s) { s.score += 0.1; },
            [](Shot& s) { ++s.number; },       [](Shot& s) { s.innerTen = !s.innerTen; },
            [](Shot& s) { s.caliber += 0.1; },
        };
        for (auto change : changes) {
            Shot changed = shot;
            change(changed);
            QVERIFY(!(changed == shot));
        }

        // Sessions compare targets by entry: an identical copy is another target.
        const TargetRef target = makeTarget(10);
        const TargetRef copy = std::make_shared<TargetDefinition>(*target);
        // Two sessions made separately on the same entry are equal, while the copy with the same
        // content makes a different one.
        QVERIFY(newSession(target) == newSession(target));
        QVERIFY(!(newSession(target) == newSession(copy)));
        QVERIFY(
            !(SessionState{newSession(target), false} == SessionState{newSession(target), true}));

        // Independently built sessions of equal length differ where one shot differs.
        auto build = [&](double middleScore) {
            SessionState state{newSession(target), false};
            state = fire(state, 1);
            state = fire(state, 2, middleScore);
            state = fire(state, 3);
            return state;
        };
        QVERIFY(build(9.0) == build(9.0));
        QVERIFY(!(build(9.0) == build(9.1)));

        // Series leave the target out.
        Series a{1, true, listOf({shot}), totalsOf(listOf({shot})), target};
        Series b = a;
        // Just the target pointer changes here, and the series stay equal; the index changed below
        // does tell them apart.
        b.target = copy;
        QVERIFY(a == b);
        b.index = 2;
        QVERIFY(!(a == b));
    }

    // A target can report NaN coordinates: the shot scores a 0.0 miss, and it must
    // stay a shot that equals itself, so that the focus can land on it and leave it
    // and an unchanged session is not published again.
    void nanShotEqualsItself() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        SessionState state = fire(freshState(10), 1);
        state = {addShot(state, ShotEvent{nan, nan, 2}, kCaliber, ScoreResult{false, 0.0}), false};
        state = fire(state, 3);
        const ShotList& shots = state.session.shots;
        const Shot odd = shots[1];
        QVERIFY(std::isnan(odd.x) && std::isnan(odd.y));
        // Plain comparison of doubles would fail here, as NaN is not equal to itself. Shot's
        // equality has to treat two NaN coordinates as the same.
        QVERIFY(odd == shots[1]);
        const SessionState copy = state;
        QVERIFY(copy == state);

        const Session focused = selectShot(state.session, odd);
        QVERIFY(focused == selectShot(state.session, odd));
        // A move first has to find the focused shot in the list. If NaN were unequal to itself,
        // the shot would not be found and the focus would stay put, as it does for a foreign shot.
        QCOMPARE(*selectNextShot(focused).currentShot, shots[2]);
        QCOMPARE(*selectPreviousShot(focused).currentShot, shots[0]);
        QCOMPARE(*selectSeriesStart(focused).currentShot, shots[0]);
        QCOMPARE(*selectSeriesEnd(focused).currentShot, shots[2]);
        // The focus starts on the last shot, so next leaves it there and previous then steps onto
        // the NaN shot.
        QCOMPARE(*selectPreviousShot(selectNextShot(state.session)).currentShot, shots[1]);

        // Still told apart from shots with numbers, and 0.0 still equals -0.0.
        Shot placed = odd;
        // Just x becomes a number and y stays NaN, so the two shots differ in x alone and that
        // must be enough.
        placed.x = 0.0;
        QVERIFY(!(placed == odd));
        Shot negativeZero = placed;
        negativeZero.x = -0.0;
        QVERIFY(negativeZero == placed);
    }

    void shooterDataAndSelection() {
        SessionState state = fire(fire(freshState(10), 1), 2);
        const Session named = setShooterData(state.session, QStringLiteral("Boris"), 12);
        QCOMPARE(named.shooterName, QStringLiteral("Boris"));
        QCOMPARE(named.shooterNumber, 12);
        // Clearing gives back the session from before the name was set, so setting it touched
        // nothing else.
        QVERIFY(clearShooterData(named) == state.session);

        const Session fresh = newSession(state.session.target);
        // The first argument supplies the session and the second the shooter; the shots of named
        // do not come along.
        const Session carried = withShooterDataOf(fresh, named);
        QCOMPARE(carried.shooterName, QStringLiteral("Boris"));
        QCOMPARE(carried.shooterNumber, 12);
        QVERIFY(carried.shots.empty());
        // Taking the data of a session without a shooter removes the present one, instead of
        // keeping it.
        QVERIFY(withShooterDataOf(named, fresh) == state.session);

        const Shot first = state.session.shots.front();
        // Choosing a shot moves the focus and leaves shots, series and shooter as they were.
        const Session focused = selectShot(named, first);
        QCOMPARE(*focused.currentShot, first);
        QVERIFY(focused.shots == named.shots && focused.series == named.series);
    }

    void focusMove_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("current");   // "-" for no focus, "x" for a foreign shot
        QTest::addColumn<QString>("expected");  // "-" for no focus

        // Plain text keeps the table short; the rows are turned into QString columns in the loop
        // below.
        struct Row {
            const char* fixture;
            const char* move;
            const char* current;
            const char* expected;
        };
        // Without a focus, previous, first and seriesStart go to the first shot, the others to the
        // last. A foreign shot stays in focus. From inside a series, seriesStart goes to its start
        // (m5 to m4); from there, to the start of the series before (m4 to m1). seriesEnd mirrors
        // this. An empty series next door stops both: in "gap", m1 and s2 stay. Previous and next
        // step over it.
        const Row rows[] = {
            {"plain", "previous", "-", "s1"},     {"plain", "previous", "s1", "s1"},
            {"plain", "previous", "m1", "s2"},    {"plain", "previous", "m4", "m3"},
            {"plain", "previous", "x", "x"},      {"plain", "next", "-", "m5"},
            {"plain", "next", "m5", "m5"},        {"plain", "next", "s2", "m1"},
            {"plain", "next", "m3", "m4"},        {"plain", "next", "x", "x"},
            {"plain", "first", "-", "s1"},        {"plain", "first", "s1", "s1"},
            {"plain", "first", "m3", "s1"},       {"plain", "last", "-", "m5"},
            {"plain", "last", "m5", "m5"},        {"plain", "last", "s1", "m5"},
            {"plain", "seriesStart", "-", "s1"},  {"plain", "seriesStart", "s1", "s1"},
            {"plain", "seriesStart", "m5", "m4"}, {"plain", "seriesStart", "m4", "m1"},
            {"plain", "seriesStart", "m2", "m1"}, {"plain", "seriesStart", "m1", "s1"},
            {"plain", "seriesStart", "s2", "s1"}, {"plain", "seriesStart", "x", "x"},
            {"plain", "seriesEnd", "-", "m5"},    {"plain", "seriesEnd", "m5", "m5"},
            {"plain", "seriesEnd", "s1", "s2"},   {"plain", "seriesEnd", "s2", "m3"},
            {"plain", "seriesEnd", "m1", "m3"},   {"plain", "seriesEnd", "m3", "m5"},
            {"plain", "seriesEnd", "m4", "m5"},   {"plain", "seriesEnd", "x", "x"},
            {"gap", "seriesStart", "m1", "m1"},   {"gap", "seriesStart", "m2", "m1"},
            {"gap", "seriesEnd", "s2", "s2"},     {"gap", "seriesEnd", "s1", "s2"},
            {"gap", "next", "s2", "m1"},          {"gap", "previous", "m1", "s2"},
            {"empty", "previous", "-", "-"},      {"empty", "next", "-", "-"},
            {"empty", "first", "-", "-"},         {"empty", "last", "-", "-"},
            {"empty", "seriesStart", "-", "-"},   {"empty", "seriesEnd", "-", "-"},
        };
        for (const Row& row : rows) {
            QTest::addRow("%s %s from %s", row.fixture, row.move, row.current)
                << QString::fromLatin1(row.fixture) << QString::fromLatin1(row.move)
                << QString::fromLatin1(row.current) << QString::fromLatin1(row.expected);
        }
    }
    void focusMove() {
        QFETCH(QString, fixture);
        QFETCH(QString, move);
        QFETCH(QString, current);
        QFETCH(QString, expected);

        Fixture f = makeFixture(fixture);
        // Equal to no shot of the fixtures, so selecting it puts the focus on a shot that the
        // session does not hold.
        f.shots[QStringLiteral("x")] =
            Shot{99.0, 99.0, 999, 1.0, 99, false, ShotDirection::up, kCaliber};
        auto focusedOn = [&](const QString& label) {
            Session session = f.state.session;
            // Firing leaves the focus on the last shot; the "-" rows need it gone. at() throws for
            // a label the fixture lacks, so a mistyped row cannot pass unnoticed.
            session.currentShot.reset();
            return label == QLatin1String("-") ? session : selectShot(session, f.shots.at(label));
        };

        const Session moved = focusMoves().at(move)(focusedOn(current));
        // Compares whole sessions, so a move that changed anything besides the focus would fail as
        // well.
        QVERIFY(moved == focusedOn(expected));
    }
};

// Supplies main() for this test class; moc's output is included after it because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestSessionModel)
#include "test_session_model.moc"
