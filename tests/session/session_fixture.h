#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "session/session_model.h"

// Sessions built with the session operations, for the tests of the session's rules and of the
// shooting page.
namespace session_fixture {

using namespace tavik;

inline TargetRef makeTarget(std::int64_t shotsPerSerie = 3) {
    auto target = std::make_shared<TargetDefinition>();
    target->uuid = QStringLiteral("air-pistol");
    target->name = QStringLiteral("Air Pistol");
    target->localizedNames = {{QStringLiteral("ru"), QStringLiteral("Пневматический пистолет")}};
    target->defaultShotsPerSerie = shotsPerSerie;
    return target;
}

inline SessionState sighting(TargetRef target = makeTarget()) {
    return {newSession(std::move(target)), false};
}

// One more shot as a lane server delivers it: the score taken as is. The time makes every
// shot distinct.
inline SessionState fire(const SessionState& state, double score, bool innerTen = false) {
    const auto time = static_cast<std::int64_t>(state.session.shots.size()) + 1;
    const ScoredShotEvent event{static_cast<double>(time), 1.0, time, score, time, innerTen,
                                ShotDirection::up};
    return {addShot(state, event, 4.5, std::nullopt), state.isMatch};
}

inline SessionState fireAll(SessionState state, std::initializer_list<double> scores) {
    for (const double score : scores) {
        state = fire(state, score);
    }
    return state;
}

inline SessionState started(const SessionState& state) {
    return startMatch(state).second;
}

inline SessionState focused(const SessionState& state, Session (*move)(const Session&)) {
    return {move(state.session), state.isMatch};
}

inline SessionState focusedOn(const SessionState& state, const Shot& shot) {
    return {selectShot(state.session, shot), state.isMatch};
}

// Sighting 9.0, 10.4 | series 1: 9.96, 8.5, 10.1 | series 2: 7.0 (3 shots a series), the
// last shot in focus.
inline SessionState matchInProgress() {
    SessionState state = fireAll(sighting(), {9.0, 10.4});
    state = started(state);
    return fireAll(state, {9.96, 8.5, 10.1, 7.0});
}

}  // namespace session_fixture
