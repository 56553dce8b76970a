#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/event_stream.h"
#include "core/subscription.h"
#include "devices/disconnect_session_end.h"
#include "devices/session_control_event.h"
#include "session/session_types.h"
#include "targets/score_calculator.h"
#include "targets/shot_event.h"
#include "targets/target_definition.h"

namespace tavik {

class AppDiagnostics;
class DeviceEventSource;
class PreferencesStore;
class TargetCatalogue;

// The one owner of the shooting session. Scores the current device's bare shots with the
// selected target's calculator, applies the session operations, remembers the last used target
// and publishes every new SessionState.
//
// Operations run on the user-interface thread. The asynchronous ones yield only at the
// preference write of a target selection (directly or through a nested selection); shots and
// control events handled meanwhile work on the state current at that moment.
class SessionController : public QObject, public DisconnectSessionEnd {
    Q_OBJECT

public:
    // Subscribes at once, and for its whole life, to the device shots and then to the device
    // control events.
    SessionController(DeviceEventSource& devices, PreferencesStore& preferences,
                      const TargetCatalogue& catalogue, AppDiagnostics& diagnostics,
                      QObject* parent = nullptr);
    ~SessionController() override;

    // A new session on target. Fails with NotImplementedFailure "Only simpleScoreCalculator is
    // allowed" for a target whose calculator type is not simple; the controller then keeps its
    // target, calculator, state and diagnostics record as they were. A failed write of the
    // remembered target is logged; the new session stays.
    QCoro::Task<void> selectTarget(TargetRef target);
    // The same with the catalogue's own entry for target's uuid, keeping the shooter of the
    // session it replaces.
    QCoro::Task<void> selectTargetKeepingShooter(TargetRef target);
    // The session offered for continuation when there is one, else the last used target, or
    // the catalogue's first; NoElementError when neither exists.
    QCoro::Task<void> loadLastTarget();
    // The first session of this run, when it has none yet, goes on with state: a session
    // recorded before and interrupted (a crash). A target selection before that drops it.
    void offerContinuation(SessionState state);
    // A new session on the current target keeping the shooter; the last used target when
    // there is no session yet.
    QCoro::Task<void> restart();
    // Publishes the announcing state and then the started one; nothing without a session.
    void startMatch();
    // Loads the last used target first when there is no session yet.
    QCoro::Task<void> setShooterData(std::int64_t number, QString name);
    // Nothing without a session.
    void clearShooterData();
    // A fresh session on the current target without shooter; nothing without a session.
    QCoro::Task<void> endSessionForDisconnect() override;
    // Puts shot in focus. Fails with NoElementError when there is no session yet.
    void selectShot(const Shot& shot);

    // Wall-clock milliseconds since the epoch (UTC).
    using Clock = std::function<std::int64_t()>;
    // The clock that stamps the shots' arrivals and the match starts; the system's wall clock
    // unless set (the pictures of the screens set one that steps as a shooter would).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Every published state, delivered to the listeners present at that moment; no replay.
    [[nodiscard]] EventStream<SessionState>& states() { return m_states; }
    // None until the first target selection.
    [[nodiscard]] const std::optional<SessionState>& state() const { return m_state; }
    [[nodiscard]] const TargetRef& target() const { return m_target; }

private:
    void onShot(const AnyShotEvent& event);
    // Fire and forget: logs its own failures so that one bad event never stops the next.
    QCoro::Task<void> onControlEvent(SessionControlEvent event);
    QCoro::Task<void> processSessionControlEvent(SessionControlEvent event);
    void updateSessionStream(SessionState state);
    // A new session on target, with the shooter of shooterOf when given.
    QCoro::Task<void> selectTargetWith(TargetRef target, std::optional<Session> shooterOf);
    // Makes state, on its own target, the current session. Fails with NotImplementedFailure
    // like selectTarget.
    void takeSession(SessionState state);

    PreferencesStore& m_preferences;
    const TargetCatalogue& m_catalogue;
    AppDiagnostics& m_diagnostics;
    TargetRef m_target;
    std::optional<SimpleScoreCalculator> m_calculator;
    std::optional<SessionState> m_state;
    std::optional<SessionState> m_continuation;
    EventStream<SessionState> m_states;
    Subscription m_shotSubscription;
    Subscription m_controlSubscription;
    Clock m_clock;
};

}  // namespace tavik
