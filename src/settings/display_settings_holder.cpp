/*
 * Turns display-mode events into saved and published states. For an event, handle copies the
 * current settings with one mode replaced, waits for the store to save them, and then emits the
 * result, even after a write failure. The target list is taken from the store once, and later
 * states share it by pointer.
 */
#include "settings/display_settings_holder.h"

#include <QPointer>

#include "core/logging.h"
#include "core/overloaded.h"
#include "settings/display_settings_store.h"
#include "settings/preferences_store.h"

namespace tavik {

namespace {

// Works on its own copy, so the published state stays as it is until emitState. A new event type
// without a lambda here does not compile.
DisplaySettings applied(DisplaySettings settings, const DisplaySettingsEvent& event) {
    std::visit(
        Overloaded{
            [&](const SetShotDisplayMode& e) { settings.shotDisplayMode = e.mode; },
            [&](const SetScoreCornerPaneMode& e) { settings.scoreCornerPaneMode = e.mode; },
            [&](const SetSeriesSumCornerPaneMode& e) { settings.seriesSumCornerPaneMode = e.mode; },
            [&](const SetMatchSumCornerPaneMode& e) { settings.matchSumCornerPaneMode = e.mode; },
        },
        event);
    return settings;
}

}  // namespace

// The base class is built before m_store is set, so the first state is read through the parameter.
DisplaySettingsHolder::DisplaySettingsHolder(DisplaySettingsStore& store)
    : StateHolder(QStringLiteral("DisplaySettingsHolder"),
                  DisplaySettingsState{store.load(), store.targets()}),
      m_store(store) {}

QCoro::Task<void> DisplaySettingsHolder::handle(DisplaySettingsEvent event) {
    // The holder may be destroyed while the save is suspended. This pointer lives in the coroutine
    // frame and turns null then, which the check after the save relies on before touching any
    // member.
    const QPointer<QObject> self(this);
    const DisplaySettings next = applied(state().settings, event);
    try {
        co_await m_store.save(next);
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSettings).noquote()
            << "The display settings apply for this run only:" << failure.text();
    }
    if (!self) {
        co_return;
    }
    emitState(DisplaySettingsState{next, state().targets});
}

QString DisplaySettingsHolder::describeEvent(const DisplaySettingsEvent& event) const {
    return std::visit(
        Overloaded{
            [](const SetShotDisplayMode& e) {
                return QStringLiteral("SetShotDisplayMode(%1)").arg(toText(e.mode));
            },
            [](const SetScoreCornerPaneMode& e) {
                return QStringLiteral("SetScoreCornerPaneMode(%1)").arg(toText(e.mode));
            },
            [](const SetSeriesSumCornerPaneMode& e) {
                return QStringLiteral("SetSeriesSumCornerPaneMode(%1)").arg(toText(e.mode));
            },
            [](const SetMatchSumCornerPaneMode& e) {
                return QStringLiteral("SetMatchSumCornerPaneMode(%1)").arg(toText(e.mode));
            },
        },
        event);
}

QString DisplaySettingsHolder::describeState(const DisplaySettingsState& state) const {
    // A null target list is counted as 0 targets.
    return QStringLiteral("DisplaySettingsState(%1, %2 targets)")
        .arg(toText(state.settings))
        .arg(state.targets ? state.targets->size() : 0);
}

}  // namespace tavik
