#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "session/session_types.h"

namespace tavik {

// What the shooting screen and the printed result sheet count and write alike: the match's
// counts and the shooter's label.

// The match's series count: the match series of the session, except that a session whose only
// match series has no shots yet counts 0.
[[nodiscard]] std::int64_t matchSeriesCount(const Session& session);
// The shots of the match aggregate (0 before the match).
[[nodiscard]] std::int64_t matchShotCount(const Session& session);

// The shooter's number and name joined by a blank, or whichever is there (an empty name counts
// as none); empty without either.
[[nodiscard]] QString shooterLabel(const std::optional<QString>& name,
                                   const std::optional<std::int64_t>& number);

}  // namespace tavik
