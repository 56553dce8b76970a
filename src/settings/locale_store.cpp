#include "settings/locale_store.h"

#include "core/logging.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

namespace tavik {

LocaleStore::LocaleStore(PreferencesStore& preferences, const QLocale& system)
    : m_preferences(preferences),
      m_locale(resolveLocale(preferences.getString(PreferenceKeys::currentLocale), system)) {}

QCoro::Task<void> LocaleStore::setLocale(AppLocale locale) {
    // Current before the write, so that the store never lags behind the preference cache.
    m_locale = locale;
    try {
        co_await m_preferences.setString(PreferenceKeys::currentLocale, localeCode(locale));
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcSettings).noquote()
            << "The language applies for this run only:" << failure.text();
    }
}

}  // namespace tavik
