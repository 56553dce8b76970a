#pragma once

#include <variant>

#include "core/state_holder.h"
#include "settings/app_locale.h"
#include "settings/theme.h"

namespace tavik {

class LocaleStore;
class ThemeStore;

// What the root of the interface applies: the theme and the language.
struct SettingsState {
    AppTheme theme;
    AppLocale locale = AppLocale::en;

    friend bool operator==(const SettingsState&, const SettingsState&) = default;
};

struct SetTheme {
    TavikThemeType type;
    friend bool operator==(const SetTheme&, const SetTheme&) = default;
};

struct SetLocale {
    AppLocale locale;
    friend bool operator==(const SetLocale&, const SetLocale&) = default;
};

using SettingsEvent = std::variant<SetTheme, SetLocale>;

// Publishes the theme and language chosen on the settings screen. Each change is handed to
// its store (and so to the preferences) before the new state is emitted.
class SettingsHolder : public StateHolder<SettingsState, SettingsEvent> {
public:
    SettingsHolder(ThemeStore& themes, LocaleStore& locales);

protected:
    QCoro::Task<void> handle(SettingsEvent event) override;
    [[nodiscard]] QString describeEvent(const SettingsEvent& event) const override;
    [[nodiscard]] QString describeState(const SettingsState& state) const override;

private:
    ThemeStore& m_themes;
    LocaleStore& m_locales;
};

}  // namespace tavik
