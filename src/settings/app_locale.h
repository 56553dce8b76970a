#pragma once

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

namespace tavik {

// The supported interface languages, in this order; language code only, no country.
enum class AppLocale { en, ru };

inline constexpr std::array<AppLocale, 2> kSupportedLocales{AppLocale::en, AppLocale::ru};

// "en" or "ru"; this is what the "currentLocale" preference stores.
[[nodiscard]] QString localeCode(AppLocale locale);
// The first supported locale whose language code equals the code, if any.
[[nodiscard]] std::optional<AppLocale> localeFromCode(const QString& code);
[[nodiscard]] QLocale toQLocale(AppLocale locale);

// The locale to start with: the stored code if present, else the system's language code
// (deprecated codes already mapped to their current form by QLocale); a code that is not
// supported gives English.
[[nodiscard]] AppLocale resolveLocale(const std::optional<QString>& storedCode,
                                      const QLocale& system);

}  // namespace tavik
