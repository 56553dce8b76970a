#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "session/session_types.h"
#include "targets/shot_event.h"
#include "targets/target_definition.h"

namespace tavik {

// The pure operations that turn one session value into the next. None changes its
// arguments; results share unchanged lists with them.

// A session on target (not null) with no shots, one empty sighting series and no
// focus, match aggregate or shooter data. Its state starts with isMatch false.
[[nodiscard]] Session newSession(TargetRef target);

// Totals of shots, as if folded over them in list order.
[[nodiscard]] ScoreTotals totalsOf(const ShotList& shots);

// state's session with one more shot, which gets the focus. A ScoredShotEvent is taken
// as delivered (score ignored); a plain ShotEvent takes its score and inner ten from
// score, which must then be present. caliberMm is the target's default calibre in
// millimetres. In a match, a new series is opened when the last one holds the
// target's defaultShotsPerSerie shots or more. arrivedAt is the shot's Shot::arrivedAt (0:
// unknown).
[[nodiscard]] Session addShot(const SessionState& state, const AnyShotEvent& event,
                              double caliberMm, const std::optional<ScoreResult>& score,
                              std::int64_t arrivedAt = 0);

// Starting the match: first (state's session, true), to be published first, then the
// started state: a new empty match series, an empty match aggregate, no focus. Both new
// series keep at as their start (wall-clock milliseconds; 0: unknown).
[[nodiscard]] std::pair<SessionState, SessionState> startMatch(const SessionState& state,
                                                               std::int64_t at = 0);

[[nodiscard]] Session setShooterData(const Session& session, const QString& name,
                                     std::int64_t number);
[[nodiscard]] Session clearShooterData(const Session& session);
// session with the shooter name and number of older.
[[nodiscard]] Session withShooterDataOf(const Session& session, const Session& older);

// session with shot in focus.
[[nodiscard]] Session selectShot(const Session& session, const Shot& shot);

// Focus moves. Each returns the session unchanged when there is nowhere to go: no
// shots, the focus already on the boundary shot, the focus on a shot the session
// does not hold, or a series move that lands on a series without shots.
[[nodiscard]] Session selectPreviousShot(const Session& session);
[[nodiscard]] Session selectNextShot(const Session& session);
[[nodiscard]] Session selectFirstShot(const Session& session);
[[nodiscard]] Session selectLastShot(const Session& session);
// To the first shot of the focused shot's series, or of the series before when the
// focus is already there.
[[nodiscard]] Session selectSeriesStart(const Session& session);
// To the last shot of the focused shot's series, or of the series after when the
// focus is already there.
[[nodiscard]] Session selectSeriesEnd(const Session& session);

}  // namespace tavik
