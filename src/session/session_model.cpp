/*
 * Computes each new session by copying the old one, replacing the affected fields and returning
 * the copy. A shot enters through addShot, which builds it from the device event, stores it in the
 * shot list, in the last series and, during a match, in the match aggregate, and then focuses it.
 * startMatch opens the match series and the aggregate that later shots fill. The focus moves find
 * the focused shot again by equality, so its stored copies must stay identical.
 */
#include "session/session_model.h"

#include <cmath>
#include <variant>

#include "core/failures.h"

namespace tavik {

std::int64_t integerScore(double score) {
    return static_cast<std::int64_t>(std::floor(score));
}

namespace {

constexpr double kTopScore = 10.9;

// The initializers follow the field order of Series. The start time is left at 0; startMatch fills
// it in afterwards.
Series emptySeries(std::int64_t index, bool isMatch, const TargetRef& target) {
    return Series{index, isMatch, {}, std::nullopt, target};
}

// Works on its own copy of the series. Totals are refreshed for match series only, from the list's
// running sums, so the cost does not grow with the number of shots.
Series withShot(Series series, const Shot& shot) {
    series.shots = series.shots.append(shot);
    if (series.isMatch) {
        series.totals = totalsOf(series.shots);
    }
    return series;
}

// The arrival time is not set here; addShot stamps it for both kinds of shot.
Shot scoredShot(const ScoredShotEvent& event, double caliberMm) {
    return Shot{event.x,      -event.y,       event.time,      event.score,
                event.number, event.innerTen, event.direction, caliberMm};
}

Shot computedShot(const SessionState& state, const ShotEvent& event, double caliberMm,
                  const std::optional<ScoreResult>& score) {
    if (!score) {
        throw ArgumentError("A shot without a score result cannot be added");
    }
    const Session& session = state.session;
    // Numbering restarts with the match aggregate: after 12 sighting and 3 match shots the next
    // shot gets number 4, not 16.
    const std::size_t earlier = state.isMatch && session.matchSeries
                                    ? session.matchSeries->shots.size()
                                    : session.shots.size();
    // The sign changes before the direction is computed, so the direction agrees with the stored
    // coordinates.
    const double y = -event.y;
    // A top score counts as center whatever small offset the coordinates still show.
    const ShotDirection shotDirection =
        nearlyEqual(score->score, kTopScore) ? ShotDirection::center : direction(event.x, y);
    return Shot{event.x,
                y,
                event.time,
                score->score,
                static_cast<std::int64_t>(earlier) + 1,
                score->innerTen,
                shotDirection,
                caliberMm};
}

// The series of a session that the next shot goes into, opening a new match series
// when the last one is full. Fullness is checked only when a shot arrives, so a full
// series stays the last one until then.
SeriesList seriesForNextShot(const Session& session, bool isMatch) {
    // Needs a session with at least one series and a non-null target, as newSession makes it. With
    // 10 shots per series, the 11th match shot finds 10 in series 1 and opens series 2.
    const Series& last = session.series.back();
    const std::int64_t perSerie = session.target->defaultShotsPerSerie;
    if (isMatch && static_cast<std::int64_t>(last.shots.size()) >= perSerie) {
        return session.series.append(emptySeries(last.index + 1, true, session.target));
    }
    return session.series;
}

Session focusedOn(const Session& session, const Shot& shot) {
    Session result = session;
    result.currentShot = shot;
    return result;
}

// A linear search by Shot equality, which yields the first match.
std::optional<std::size_t> indexOf(const ShotList& shots, const Shot& shot) {
    for (std::size_t i = 0; i < shots.size(); ++i) {
        if (shots[i] == shot) {
            return i;
        }
    }
    return std::nullopt;
}

// Index of the first series whose shots contain shot.
std::optional<std::size_t> seriesIndexOf(const SeriesList& series, const Shot& shot) {
    for (std::size_t k = 0; k < series.size(); ++k) {
        if (indexOf(series[k].shots, shot)) {
            return k;
        }
    }
    return std::nullopt;
}

// The focus moves test this first, because front() and back() need a shot to return.
bool hasNothingToFocus(const Session& session) {
    return session.series.empty() || session.shots.empty();
}

}  // namespace

Session newSession(TargetRef target) {
    Q_ASSERT(target);
    Session session;
    // The target is copied into the series before the next line moves it away; in the other order
    // the series would get a null target.
    session.series = SeriesList(emptySeries(0, false, target));
    session.target = std::move(target);
    return session;
}

ScoreTotals totalsOf(const ShotList& shots) {
    // Returning early also keeps the mean below from dividing by zero.
    if (shots.empty()) {
        return {};
    }
    const ShotSums& sums = shots.running();
    const auto n = static_cast<double>(shots.size());
    // The direction is that of the mean point: shots at (2, 0) and (4, 2) give (3, 1).
    return ScoreTotals{sums.decimalSum, sums.integerSum, sums.innerTenCount,
                       direction(sums.xSum / n, sums.ySum / n)};
}

Session addShot(const SessionState& state, const AnyShotEvent& event, double caliberMm,
                const std::optional<ScoreResult>& score, std::int64_t arrivedAt) {
    const Session& session = state.session;
    Shot shot = std::visit(
        [&](const auto& e) -> Shot {
            // The event type decides at compile time whether the device's score or the separate
            // score result is used.
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, ScoredShotEvent>) {
                return scoredShot(e, caliberMm);
            } else {
                return computedShot(state, e, caliberMm, score);
            }
        },
        event);
    // Must come before the shot is copied into the lists and the focus. Arrival takes part in
    // equality, so a copy without it would not be found again.
    shot.arrivedAt = arrivedAt;

    Session result = session;
    result.shots = session.shots.append(shot);
    const SeriesList series = seriesForNextShot(session, state.isMatch);
    // Replaces the last series, which may be the one just opened, with a version holding the shot.
    result.series = series.withLast(withShot(series.back(), shot));
    if (state.isMatch) {
        // The aggregate exists from the match start on; a shot added to the state that
        // announces the start (before the aggregate) still lands in a fresh one.
        result.matchSeries =
            withShot(session.matchSeries.value_or(emptySeries(0, true, session.target)), shot);
    }
    result.currentShot = shot;
    return result;
}

// Needs at least one series. With only the sighting series, index 0, the opened match series gets
// index 1. The first state returned keeps the old series and focus and differs only in its match
// flag.
std::pair<SessionState, SessionState> startMatch(const SessionState& state, std::int64_t at) {
    const Session& session = state.session;
    Session started = session;
    Series opened = emptySeries(session.series.back().index + 1, true, session.target);
    opened.startedAt = at;
    started.series = session.series.append(std::move(opened));
    started.matchSeries = emptySeries(0, true, session.target);
    started.matchSeries->startedAt = at;
    started.currentShot.reset();
    return {SessionState{session, true}, SessionState{std::move(started), true}};
}

Session setShooterData(const Session& session, const QString& name, std::int64_t number) {
    Session result = session;
    result.shooterName = name;
    result.shooterNumber = number;
    return result;
}

Session clearShooterData(const Session& session) {
    Session result = session;
    result.shooterName.reset();
    result.shooterNumber.reset();
    return result;
}

// Absent values are copied too, so an older session without shooter data clears the fields.
Session withShooterDataOf(const Session& session, const Session& older) {
    Session result = session;
    result.shooterName = older.shooterName;
    result.shooterNumber = older.shooterNumber;
    return result;
}

// Membership is not checked; if the session does not hold the shot, the previous, next and series
// moves leave the focus alone.
Session selectShot(const Session& session, const Shot& shot) {
    return focusedOn(session, shot);
}

Session selectPreviousShot(const Session& session) {
    if (hasNothingToFocus(session)) {
        return session;
    }
    const ShotList& shots = session.shots;
    // Without a focus, this move starts at the first shot, while selectNextShot starts at the
    // last.
    if (!session.currentShot) {
        return focusedOn(session, shots.front());
    }
    const std::optional<std::size_t> at = indexOf(shots, *session.currentShot);
    // Index 0 must stop here, since the unsigned subtraction below would wrap around.
    if (!at || *at == 0) {
        return session;
    }
    return focusedOn(session, shots[*at - 1]);
}

Session selectNextShot(const Session& session) {
    if (hasNothingToFocus(session)) {
        return session;
    }
    const ShotList& shots = session.shots;
    if (!session.currentShot) {
        return focusedOn(session, shots.back());
    }
    const std::optional<std::size_t> at = indexOf(shots, *session.currentShot);
    if (!at || *at + 1 >= shots.size()) {
        return session;
    }
    return focusedOn(session, shots[*at + 1]);
}

Session selectFirstShot(const Session& session) {
    // An empty focus never equals a shot, so without a focus the move goes to the first shot.
    if (hasNothingToFocus(session) || session.currentShot == session.shots.front()) {
        return session;
    }
    return focusedOn(session, session.shots.front());
}

Session selectLastShot(const Session& session) {
    if (hasNothingToFocus(session) || session.currentShot == session.shots.back()) {
        return session;
    }
    return focusedOn(session, session.shots.back());
}

Session selectSeriesStart(const Session& session) {
    if (hasNothingToFocus(session)) {
        return session;
    }
    if (!session.currentShot) {
        return focusedOn(session, session.shots.front());
    }
    const Shot& current = *session.currentShot;
    if (current == session.shots.front()) {
        return session;
    }
    const std::optional<std::size_t> k = seriesIndexOf(session.series, current);
    if (!k) {
        return session;
    }
    // This list holds the focused shot, so it has a front.
    const ShotList& own = session.series[*k].shots;
    if (current != own.front()) {
        return focusedOn(session, own.front());
    }
    // An empty series before this one ends the move; it is not skipped.
    if (*k == 0 || session.series[*k - 1].shots.empty()) {
        return session;
    }
    return focusedOn(session, session.series[*k - 1].shots.front());
}

// With series of 10 and 4 shots, focus on shot 3 moves to shot 10, and the next call moves to shot
// 14, the end of the second series rather than its start.
Session selectSeriesEnd(const Session& session) {
    if (hasNothingToFocus(session)) {
        return session;
    }
    if (!session.currentShot) {
        return focusedOn(session, session.shots.back());
    }
    const Shot& current = *session.currentShot;
    if (current == session.shots.back()) {
        return session;
    }
    const std::optional<std::size_t> k = seriesIndexOf(session.series, current);
    if (!k) {
        return session;
    }
    const ShotList& own = session.series[*k].shots;
    if (current != own.back()) {
        return focusedOn(session, own.back());
    }
    if (*k + 1 >= session.series.size() || session.series[*k + 1].shots.empty()) {
        return session;
    }
    return focusedOn(session, session.series[*k + 1].shots.back());
}

}  // namespace tavik
