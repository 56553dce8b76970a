/*
 * Turns target selections, shooter changes, device shots and control events into successive
 * session states, and publishes them. Each change builds a complete new state and hands it to
 * updateSessionStream, the one place that replaces the current state. A new target passes through
 * takeSession, which first sets up the matching calculator, and only then is its uuid written to
 * the preferences. That write can suspend the coroutine, so code that resumes after it must allow
 * for a changed state or a destroyed controller.
 */
#include "session/session_controller.h"

#include <QDateTime>
#include <QPointer>
#include <exception>
#include <utility>
#include <variant>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "core/logging.h"
#include "devices/device_event_source.h"
#include "session/session_model.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "targets/catalogue.h"

namespace tavik {

namespace {

const char* const kOnlySimple = "Only simpleScoreCalculator is allowed";

}  // namespace

SessionController::SessionController(DeviceEventSource& devices, PreferencesStore& preferences,
                                     const TargetCatalogue& catalogue, AppDiagnostics& diagnostics,
                                     QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_catalogue(catalogue),
      m_diagnostics(diagnostics),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    // The clock is already set by the initialiser list, so a shot can be stamped from the first
    // delivery on.
    m_shotSubscription =
        devices.shotEvents().listen([this](const AnyShotEvent& event) { onShot(event); });
    // The task returned by onControlEvent is dropped here. A QCoro task starts at once and runs on
    // without its handle, so a later event can begin while an earlier one still waits for its
    // write.
    m_controlSubscription = devices.controlEvents().listen(
        [this](const SessionControlEvent& event) { onControlEvent(event); });
}

SessionController::~SessionController() = default;

QCoro::Task<void> SessionController::selectTarget(TargetRef target) {
    // No shooter is handed on, so the new session starts with the shooter data newSession gives
    // it. A null target is refused in selectTargetWith.
    co_await selectTargetWith(std::move(target), std::nullopt);
}

QCoro::Task<void> SessionController::selectTargetKeepingShooter(TargetRef target) {
    // Checked here as well as in selectTargetWith, because the uuid is read from the target before
    // that call.
    if (!target) {
        throw ArgumentError("No target to select");
    }
    std::optional<Session> shooterOf;
    if (m_state) {
        // A copy, since m_state is replaced before the selection is finished.
        shooterOf = m_state->session;
    }
    co_await selectTargetWith(m_catalogue.findByUuid(target->uuid), std::move(shooterOf));
}

QCoro::Task<void> SessionController::selectTargetWith(TargetRef target,
                                                      std::optional<Session> shooterOf) {
    if (!target) {
        throw ArgumentError("No target to select");
    }
    // The new session carries the shooter from its first publication: a screen never sees the
    // new face without the shooter in between.
    Session session = newSession(target);
    if (shooterOf) {
        session = withShooterDataOf(session, *shooterOf);
    }
    takeSession(SessionState{std::move(session), false});
    // Dropped only after the target was accepted: when takeSession throws, the offered session
    // stays available to loadLastTarget.
    m_continuation.reset();

    // The new session is published already; a failed write only loses the remembered target
    // at the next start. Only the frame is used from here on.
    try {
        co_await m_preferences.setString(PreferenceKeys::lastUsedTargetUUID, target->uuid);
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSession).noquote()
            << "The last used target is not remembered:" << failure.text();
    }
}

void SessionController::takeSession(SessionState state) {
    // A reference into state, so it must not be used once state is moved away in the last line.
    const TargetRef& target = state.session.target;
    // Checked before anything changes: a refused target leaves the session, its target and
    // calculator, and the diagnostics record of the running exercise exactly as they were.
    // Keeping the old target matters: shots on the old session must keep its calibre.
    if (target->scoreCalculatorType != ScoreCalculatorType::simple) {
        throw NotImplementedFailure(kOnlySimple);
    }
    // Built as a local before the members change, so an exception from its constructor also leaves
    // the running session untouched.
    SimpleScoreCalculator calculator(target);

    m_diagnostics.reset();
    // Target and calculator are in place before the publication, so a listener that reacts to the
    // new state finds them matching it.
    m_target = target;
    m_calculator.emplace(std::move(calculator));
    updateSessionStream(std::move(state));
}

void SessionController::offerContinuation(SessionState state) {
    // Ignored once a session is running. The target must be set because takeSession dereferences
    // it without a check. A second offer replaces the first.
    if (!m_state && state.session.target) {
        m_continuation = std::move(state);
    }
}

QCoro::Task<void> SessionController::loadLastTarget() {
    if (m_continuation) {
        // Taken out before the attempt, so an offer is tried once, whether it is accepted or
        // refused.
        SessionState continued = std::move(*m_continuation);
        m_continuation.reset();
        try {
            takeSession(std::move(continued));
            // Continuing ends here without a suspension and without writing the last used target.
            co_return;
        } catch (const NotImplementedFailure& failure) {
            qCWarning(lcSession).noquote()
                << "The interrupted session cannot go on:" << failure.text();
        }
    }
    // Reached without an offer or after a refused one. The catalogue's first target stands in only
    // when no uuid is stored.
    std::optional<QString> uuid = m_preferences.getString(PreferenceKeys::lastUsedTargetUUID);
    if (!uuid) {
        if (m_catalogue.targets().empty()) {
            throw NoElementError("The target catalogue is empty");
        }
        uuid = m_catalogue.targets().front()->uuid;
    }
    co_await selectTarget(m_catalogue.findByUuid(*uuid));
}

QCoro::Task<void> SessionController::restart() {
    if (!m_state) {
        co_await loadLastTarget();
    } else {
        // The target is passed by value, so this copy outlives the replacement of m_state. The
        // selection looks its uuid up in the catalogue again.
        co_await selectTargetKeepingShooter(m_state->session.target);
    }
}

void SessionController::startMatch() {
    if (!m_state) {
        return;
    }
    // The qualified name picks the free function; a plain startMatch would mean this method. Both
    // states are worked out in one call, from one clock reading, before either is published.
    auto [announcing, started] = tavik::startMatch(*m_state, m_clock());
    updateSessionStream(std::move(announcing));
    updateSessionStream(std::move(started));
}

QCoro::Task<void> SessionController::setShooterData(std::int64_t number, QString name) {
    // Loading the last target can suspend, and the controller may be destroyed meanwhile. The
    // pointer then turns null, and the coroutine must return without touching a member.
    const QPointer<SessionController> self(this);
    try {
        if (!m_state) {
            co_await loadLastTarget();
            if (!self) {
                co_return;
            }
        }
        if (!m_state) {
            throw NoElementError("No session to set the shooter of");
        }
        // Built from the state as it is after the wait, so shots that arrived meanwhile are kept.
        // The free function takes the name first and the number second, the reverse of this
        // method.
        updateSessionStream(
            SessionState{tavik::setShooterData(m_state->session, name, number), m_state->isMatch});
    } catch (const std::exception& error) {
        qCDebug(lcSession).noquote() << "error during setShooterData:" << error.what();
        // Passed on after logging, so that whoever awaits the task learns of the failure.
        throw;
    }
}

void SessionController::clearShooterData() {
    if (!m_state) {
        return;
    }
    updateSessionStream(SessionState{tavik::clearShooterData(m_state->session), m_state->isMatch});
}

QCoro::Task<void> SessionController::endSessionForDisconnect() {
    if (!m_state) {
        co_return;
    }
    const QPointer<SessionController> self(this);
    // restart keeps the shooter, so clearing has to follow it. Listeners therefore get two states:
    // the fresh session with the old shooter, then the same one without.
    co_await restart();
    if (!self) {
        co_return;
    }
    clearShooterData();
}

void SessionController::selectShot(const Shot& shot) {
    if (!m_state) {
        throw NoElementError("No session to select a shot in");
    }
    updateSessionStream(SessionState{tavik::selectShot(m_state->session, shot), m_state->isMatch});
}

void SessionController::onShot(const AnyShotEvent& event) {
    // Runs straight through from the device's delivery to the publication, so shots keep
    // their order and nothing interleaves.
    try {
        if (!m_state || !m_target) {
            qCInfo(lcSession) << "A shot came before the first session and is lost";
            return;
        }
        const double calibre = toMillimetres(m_target->defaultCaliber);
        if (!m_calculator) {
            qCDebug(lcSession) << "No score calculator; the shot is ignored";
            return;
        }
        std::optional<ScoreResult> score;
        // Only a bare ShotEvent is scored here. For another kind of event the score stays empty,
        // and addShot gets the event itself to work from.
        if (const auto* bare = std::get_if<ShotEvent>(&event)) {
            score = m_calculator->score(calibre, bare->x, bare->y);
        }
        const bool isMatch = m_state->isMatch;
        // The arrival is stamped here, where the shot enters the session, by the program's own
        // clock: the device's stamp has no stated unit and restarts with the device.
        const std::int64_t arrivedAt = m_clock();
        updateSessionStream(
            SessionState{addShot(*m_state, event, calibre, score, arrivedAt), isMatch});
    } catch (const std::exception& error) {
        // Caught here so that a failing shot does not throw into the device's event stream. When
        // scoring or addShot throws, m_state has not been replaced yet.
        qCWarning(lcSession).noquote() << "A shot is lost:" << error.what();
    }
}

QCoro::Task<void> SessionController::onControlEvent(SessionControlEvent event) {
    // Copied first, because the event is moved into the call below and the handler still needs its
    // type for the log.
    const SessionControlEventType type = event.type;
    try {
        co_await processSessionControlEvent(std::move(event));
    } catch (const std::exception& error) {
        qCWarning(lcSession).noquote()
            << "The control event" << controlEventTypeText(type) << "failed:" << error.what();
    }
}

QCoro::Task<void> SessionController::processSessionControlEvent(SessionControlEvent event) {
    qCDebug(lcSession).noquote() << QStringLiteral("_processSessionControlEvent ") +
                                        controlEventTypeName(event.type);
    switch (event.type) {
        case SessionControlEventType::match:
            startMatch();
            break;
        case SessionControlEventType::newSession:
            co_await restart();
            break;
        case SessionControlEventType::setTarget:
            // When the lookup yields no target, the selection throws ArgumentError, which
            // onControlEvent logs; the running session stays.
            co_await selectTargetKeepingShooter(m_catalogue.findByUuid(event.targetUuid));
            break;
        case SessionControlEventType::setShooterData:
            co_await setShooterData(event.shooterNumber, event.shooterName);
            break;
    }
}

void SessionController::updateSessionStream(SessionState state) {
    // Stored before the delivery and also when nobody listens, so state() already returns the new
    // state while listeners run.
    m_state = std::move(state);
    const bool listened = m_states.hasListener();
    qCDebug(lcSession).noquote() << QStringLiteral("_updateSessionStream %1, listeners: %2")
                                        .arg(m_state->session.shots.size())
                                        .arg(listened ? "true" : "false");
    if (listened) {
        // A copy: a listener may cause the next state before this delivery ends.
        const SessionState published = *m_state;
        m_states.emit(published);
    }
}

}  // namespace tavik
