/*
 * Keeps the chosen theme in step with the preferences. The stored name picks the theme at
 * construction, and a later change is written first and then published through the observable
 * value.
 */
#include "settings/theme_store.h"

#include "core/logging.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

namespace tavik {

namespace {

TavikThemeType initialThemeType(const PreferencesStore& preferences) {
    const QString stored = preferences.getString(PreferenceKeys::theme).value_or(QString());
    return themeTypeFromName(stored).value_or(TavikThemeType::dark);
}

}  // namespace

ThemeStore::ThemeStore(PreferencesStore& preferences)
    : m_preferences(preferences), m_theme(AppTheme::build(initialThemeType(preferences))) {}

QCoro::Task<AppTheme> ThemeStore::setTheme(TavikThemeType type) {
    const QString name = themeTypeName(type);
    // With nothing stored the comparison is against an empty name, so choosing dark on a first run
    // still writes it.
    if (m_preferences.getString(PreferenceKeys::theme).value_or(QString()) == name) {
        co_return m_theme.value();
    }
    // The weak pointer expires with the store. After the await it tells whether members may still
    // be used; if not, the theme is built without them.
    const std::weak_ptr<bool> alive = m_alive;
    try {
        co_await m_preferences.setString(PreferenceKeys::theme, name);
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSettings).noquote() << "The theme applies for this run only:" << failure.text();
    }
    if (alive.expired()) {
        co_return AppTheme::build(type);
    }
    m_theme.set(AppTheme::build(type));
    co_return m_theme.value();
}

}  // namespace tavik
