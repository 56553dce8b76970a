/*
 * Turns events into calls on a session controller and passes the controller's states on as its
 * own. WatchSession installs the listener through which those states reach emitState; no handler
 * emits a state directly. Focus events go through moveFocus, which works out the new focus with a
 * pure function from the session model and hands the controller just the resulting shot. The
 * describe functions render events and states as text.
 */
#include "session/session_holder.h"

#include "core/overloaded.h"
#include "session/session_controller.h"
#include "session/session_model.h"

namespace tavik {

namespace {

QString shotText(const Shot& shot) {
    return QStringLiteral("Shot(number: %1, score: %2)").arg(shot.number).arg(shot.score);
}

}  // namespace

SessionHolder::SessionHolder(SessionController& controller)
    : StateHolder(QStringLiteral("SessionHolder"), SessionHolderState{}),
      m_controller(controller) {}

QCoro::Task<void> SessionHolder::handle(SessionHolderEvent event) {
    // Only the asynchronous controller operations are awaited; nothing of the holder is used
    // after them.
    if (std::holds_alternative<LoadLastTarget>(event)) {
        co_await m_controller.loadLastTarget();
        co_return;
    }
    // The event was taken by value, so it lives in the coroutine frame and this pointer into it
    // stays valid while the awaited call is suspended.
    if (const auto* select = std::get_if<SelectTarget>(&event)) {
        co_await m_controller.selectTargetKeepingShooter(select->target);
        co_return;
    }
    // The visit compiles only if each alternative has a lambda. The two empty ones are never
    // reached, because both events have returned above.
    std::visit(Overloaded{
                   [this](const WatchSession&) {
                       // The listener captures this, so the subscription is kept in the holder
                       // instead of ending with this lambda.
                       m_watch = m_controller.states().listen([this](const SessionState& state) {
                           emitState(SessionHolderState{state});
                       });
                   },
                   [](const LoadLastTarget&) {},
                   [](const SelectTarget&) {},
                   [this](const StartMatch&) { m_controller.startMatch(); },
                   [this](const SelectShot& e) { m_controller.selectShot(e.shot); },
                   [this](const SelectPreviousShot&) { moveFocus(&selectPreviousShot); },
                   [this](const SelectNextShot&) { moveFocus(&selectNextShot); },
                   [this](const SelectSeriesStart&) { moveFocus(&selectSeriesStart); },
                   [this](const SelectSeriesEnd&) { moveFocus(&selectSeriesEnd); },
                   [this](const SelectFirstShot&) { moveFocus(&selectFirstShot); },
                   [this](const SelectLastShot&) { moveFocus(&selectLastShot); },
               },
               event);
}

void SessionHolder::moveFocus(Session (*move)(const Session&)) {
    const auto& state = m_controller.state();
    if (!state) {
        return;
    }
    // The move yields a whole session, but only its focus is used; the rest of the copy is
    // dropped.
    const Session moved = move(state->session);
    // A move with nowhere to go returns the same focus: with shot 5 of 5 focused, selectNextShot
    // gives shot 5 again and the controller is not called.
    if (!moved.currentShot || moved.currentShot == state->session.currentShot) {
        return;
    }
    m_controller.selectShot(*moved.currentShot);
}

QString SessionHolder::describeEvent(const SessionHolderEvent& event) const {
    return std::visit(
        Overloaded{
            [](const WatchSession&) { return QStringLiteral("WatchSession"); },
            [](const LoadLastTarget&) { return QStringLiteral("LoadLastTarget"); },
            [](const SelectTarget& e) {
                // The target may be null, so it is tested before its uuid is read.
                return QStringLiteral("SelectTarget(%1)").arg(e.target ? e.target->uuid : "none");
            },
            [](const StartMatch&) { return QStringLiteral("StartMatch"); },
            [](const SelectShot& e) {
                return QStringLiteral("SelectShot(%1)").arg(shotText(e.shot));
            },
            [](const SelectPreviousShot&) { return QStringLiteral("SelectPreviousShot"); },
            [](const SelectNextShot&) { return QStringLiteral("SelectNextShot"); },
            [](const SelectSeriesStart&) { return QStringLiteral("SelectSeriesStart"); },
            [](const SelectSeriesEnd&) { return QStringLiteral("SelectSeriesEnd"); },
            [](const SelectFirstShot&) { return QStringLiteral("SelectFirstShot"); },
            [](const SelectLastShot&) { return QStringLiteral("SelectLastShot"); },
        },
        event);
}

// The series count includes the sighting series: a fresh session reads shots: 0, series: 1,
// isMatch: false.
QString SessionHolder::describeState(const SessionHolderState& state) const {
    if (!state.session) {
        return QStringLiteral("NoSessionYet");
    }
    const Session& session = state.session->session;
    return QStringLiteral("SessionState(target: %1, shots: %2, series: %3, isMatch: %4)")
        .arg(session.target ? session.target->name : QStringLiteral("none"))
        .arg(session.shots.size())
        .arg(session.series.size())
        .arg(state.session->isMatch ? "true" : "false");
}

}  // namespace tavik
