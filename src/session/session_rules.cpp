/*
 * Derives the match counts and the shooter's label from session data without changing it.
 */
#include "session/session_rules.h"

namespace tavik {

std::int64_t matchSeriesCount(const Session& session) {
    // Only the first series of a session is a sighting series; the rest are match series.
    const SeriesList& series = session.series;
    if (series.empty()) {
        return 0;
    }
    // A sighting series and two match series give 3 - 1 = 2.
    const auto count = static_cast<std::int64_t>(series.size()) - (series.front().isMatch ? 0 : 1);
    // Just after the match start the count is 1 and the last series is empty, which gives 0. With
    // two or more match series, an empty last one still counts.
    if (count == 1 && series.back().shots.empty()) {
        return 0;
    }
    return count;
}

std::int64_t matchShotCount(const Session& session) {
    return session.matchSeries ? static_cast<std::int64_t>(session.matchSeries->shots.size()) : 0;
}

QString shooterLabel(const std::optional<QString>& name,
                     const std::optional<std::int64_t>& number) {
    const bool hasName = name && !name->isEmpty();
    if (number && hasName) {
        return QString::number(*number) + QLatin1Char(' ') + *name;
    }
    if (number) {
        return QString::number(*number);
    }
    return hasName ? *name : QString();
}

}  // namespace tavik
