#pragma once

#include <qcoro/qcorotask.h>
#include <QLocale>

#include "settings/app_locale.h"

namespace tavik {

class PreferencesStore;

// Remembers the interface language under "currentLocale".
class LocaleStore {
public:
    // Resolves the locale at once from the stored code or, when none is stored, from the
    // system's language. Nothing is written.
    explicit LocaleStore(PreferencesStore& preferences, const QLocale& system = QLocale::system());

    [[nodiscard]] AppLocale locale() const { return m_locale; }

    // Stores the locale's code and makes it current. A failed write is logged and the locale
    // still applies for this run.
    QCoro::Task<void> setLocale(AppLocale locale);

private:
    PreferencesStore& m_preferences;
    AppLocale m_locale;
};

}  // namespace tavik
