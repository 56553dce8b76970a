#pragma once

#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ranges>

#include "session/persistent_list.h"
#include "targets/shot_direction.h"
#include "targets/target_definition.h"

namespace tavik {

// One shot as the session keeps it. Millimetres from the centre of the rings,
// x to the right, y downwards (the device's y with its sign changed).
struct Shot {
    double x = 0.0;
    double y = 0.0;
    std::int64_t time = 0;
    double score = 0.0;
    std::int64_t number = 0;
    bool innerTen = false;
    ShotDirection direction = ShotDirection::center;
    // Bullet diameter in millimetres, as the target's default calibre was when the shot came.
    double caliber = 0.0;
    // When the program took the shot in: wall-clock milliseconds since the epoch (UTC), by the
    // program's own clock. 0 when unknown (recorded before the program kept it). The device's
    // own stamp is `time`, in a unit the devices do not state.
    std::int64_t arrivedAt = 0;

    [[nodiscard]] bool arrivalKnown() const { return arrivedAt > 0; }

    // The direction does not take part: it follows from the other fields or was
    // delivered with them. A shot is always equal to itself: a target can report
    // NaN coordinates (scored as a miss), and the screens find the shot in focus
    // among the session's shots by this equality.
    // The arrival takes part: the shot in focus is always a copy of the session's own shot, so
    // it carries the same arrival, while a target that starts its numbering and its clock again
    // can deliver a shot equal in every device field to an earlier one; only the arrival tells
    // them apart. A session read back from its journal keeps the arrivals, so it still equals
    // the session that was recorded.
    friend bool operator==(const Shot& a, const Shot& b) {
        return a.number == b.number && a.time == b.time && a.arrivedAt == b.arrivedAt &&
               sameValue(a.x, b.x) && sameValue(a.y, b.y) && sameValue(a.score, b.score) &&
               a.innerTen == b.innerTen && sameValue(a.caliber, b.caliber);
    }

private:
    // Floating-point equality, except that NaN equals NaN (and 0.0 still equals -0.0).
    static bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
};

// The integer score of a shot: its decimal score rounded down (9.9 counts 9).
[[nodiscard]] std::int64_t integerScore(double score);

// Running sums over a list of shots, carried by each ShotList so that the totals of
// any list are at hand without walking it.
struct ShotSums {
    double decimalSum = 0.0;
    std::int64_t integerSum = 0;
    std::int64_t innerTenCount = 0;
    double xSum = 0.0;
    double ySum = 0.0;

    [[nodiscard]] ShotSums plus(const Shot& shot) const {
        return {decimalSum + shot.score, integerSum + integerScore(shot.score),
                innerTenCount + (shot.innerTen ? 1 : 0), xSum + shot.x, ySum + shot.y};
    }
};

using ShotList = PersistentList<Shot, ShotSums>;
static_assert(std::ranges::random_access_range<ShotList>);

// Totals of a list of shots; the totals of no shots are 0.0, 0, 0 and center.
struct ScoreTotals {
    double decimalSum = 0.0;
    std::int64_t integerSum = 0;
    std::int64_t innerTenCount = 0;
    ShotDirection meanDirection = ShotDirection::center;

    friend bool operator==(const ScoreTotals&, const ScoreTotals&) = default;
};

// A group of consecutive shots: the sighting series (index 0, not a match series),
// a match series (1, 2, 3 … in opening order) or the match aggregate (index 0, match).
struct Series {
    std::int64_t index = 0;
    bool isMatch = false;
    ShotList shots;
    // None for the sighting series and for a series without shots so far.
    std::optional<ScoreTotals> totals;
    TargetRef target;
    // When the match start that opened this series (or this match aggregate) came, wall-clock
    // milliseconds since the epoch; 0 for a series a shot opened, and when unknown.
    std::int64_t startedAt = 0;

    // The target does not take part: every series of a session has the session's.
    friend bool operator==(const Series& a, const Series& b) {
        return a.isMatch == b.isMatch && a.index == b.index && a.startedAt == b.startedAt &&
               a.totals == b.totals && a.shots == b.shots;
    }
};

// The series of a session: the closed ones in a shared list and the last one, which
// takes the next shot, held apart so that replacing it costs O(1).
class SeriesList {
public:
    using value_type = Series;
    using const_iterator = IndexIterator<SeriesList, Series>;
    using iterator = const_iterator;

    SeriesList() = default;
    explicit SeriesList(Series first) : m_last(std::move(first)) {}

    [[nodiscard]] std::size_t size() const { return m_closed.size() + (m_last ? 1 : 0); }
    [[nodiscard]] bool empty() const { return !m_last; }

    [[nodiscard]] const Series& operator[](std::size_t index) const {
        Q_ASSERT(index < size());
        return index < m_closed.size() ? m_closed[index] : *m_last;
    }
    [[nodiscard]] const Series& front() const { return (*this)[0]; }
    [[nodiscard]] const Series& back() const {
        Q_ASSERT(m_last);
        return *m_last;
    }

    [[nodiscard]] const_iterator begin() const { return const_iterator(this, 0); }
    [[nodiscard]] const_iterator end() const { return const_iterator(this, size()); }

    // This list followed by series.
    [[nodiscard]] SeriesList append(Series series) const {
        SeriesList result;
        result.m_closed = m_last ? m_closed.append(*m_last) : m_closed;
        result.m_last = std::move(series);
        return result;
    }

    // This list with its last series replaced; the list must not be empty.
    [[nodiscard]] SeriesList withLast(Series series) const {
        Q_ASSERT(m_last);
        SeriesList result;
        result.m_closed = m_closed;
        result.m_last = std::move(series);
        return result;
    }

    friend bool operator==(const SeriesList& a, const SeriesList& b) {
        return a.size() == b.size() && a.m_last == b.m_last && a.m_closed == b.m_closed;
    }

private:
    PersistentList<Series> m_closed;
    std::optional<Series> m_last;
};
static_assert(std::ranges::random_access_range<SeriesList>);

// One shooting session: every shot from one restart to the next, grouped into series.
struct Session {
    // Sessions compare targets by catalogue entry, i.e. by pointer.
    TargetRef target;
    // Every shot, sighting and match, in arrival order.
    ShotList shots;
    // Never empty in a session made by newSession: the sighting series comes first.
    SeriesList series;
    // The shot in focus.
    std::optional<Shot> currentShot;
    // Every shot since the match was started; none before the match.
    std::optional<Series> matchSeries;
    std::optional<QString> shooterName;
    std::optional<std::int64_t> shooterNumber;

    friend bool operator==(const Session&, const Session&) = default;
};

// What the session controller publishes.
struct SessionState {
    Session session;
    bool isMatch = false;

    friend bool operator==(const SessionState& a, const SessionState& b) {
        return a.isMatch == b.isMatch && a.session == b.session;
    }
};

}  // namespace tavik
