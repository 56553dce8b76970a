/*
 * Turns settings events into store calls and published states. The first state copies what both
 * stores hold at construction. Each event is awaited in its own store, and then a complete new
 * state is emitted in which the other half is carried over.
 */
#include "settings/settings_holder.h"

#include <QPointer>

#include "settings/locale_store.h"
#include "settings/theme_store.h"

namespace tavik {

SettingsHolder::SettingsHolder(ThemeStore& themes, LocaleStore& locales)
    : StateHolder(QStringLiteral("SettingsHolder"),
                  SettingsState{themes.current(), locales.locale()}),
      m_themes(themes),
      m_locales(locales) {}

QCoro::Task<void> SettingsHolder::handle(SettingsEvent event) {
    // The holder may be destroyed while a store call is suspended. The guard then becomes null,
    // and the coroutine ends without touching a member.
    const QPointer<QObject> self(this);
    if (const auto* setTheme = std::get_if<SetTheme>(&event)) {
        AppTheme theme = co_await m_themes.setTheme(setTheme->type);
        if (!self) {
            co_return;
        }
        // The locale is read after the await, so a language change made meanwhile is kept.
        emitState(SettingsState{std::move(theme), state().locale});
    } else if (const auto* setLocale = std::get_if<SetLocale>(&event)) {
        const AppLocale locale = setLocale->locale;
        co_await m_locales.setLocale(locale);
        if (!self) {
            co_return;
        }
        emitState(SettingsState{state().theme, locale});
    }
}

QString SettingsHolder::describeEvent(const SettingsEvent& event) const {
    if (const auto* setTheme = std::get_if<SetTheme>(&event)) {
        return QStringLiteral("SetTheme(%1)").arg(toText(setTheme->type));
    }
    return QStringLiteral("SetLocale(%1)").arg(localeCode(std::get<SetLocale>(event).locale));
}

QString SettingsHolder::describeState(const SettingsState& state) const {
    return QStringLiteral("SettingsState(theme: %1, locale: %2)")
        .arg(toText(state.theme.type), localeCode(state.locale));
}

}  // namespace tavik
