#pragma once

#include <qcoro/qcorotask.h>
#include <memory>

#include "core/observable_value.h"
#include "settings/theme.h"

namespace tavik {

class PreferencesStore;

// Remembers the interface theme under "theme" and holds the current AppTheme.
class ThemeStore {
public:
    // Reads "theme" at once: a stored name of a theme type selects it; anything else, or
    // nothing stored, selects the dark theme. Nothing is written.
    explicit ThemeStore(PreferencesStore& preferences);

    [[nodiscard]] const AppTheme& current() const { return m_theme.value(); }
    [[nodiscard]] ObservableValue<AppTheme>& theme() { return m_theme; }

    // Stores the type's name and builds its theme, both only when the stored name differs.
    // A failed write is logged and the theme still applies for this run. Returns the current
    // theme after the change.
    QCoro::Task<AppTheme> setTheme(TavikThemeType type);

private:
    PreferencesStore& m_preferences;
    ObservableValue<AppTheme> m_theme;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace tavik
