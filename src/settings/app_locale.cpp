/*
 * Maps interface languages to codes and QLocale values, and picks the starting language.
 */
#include "settings/app_locale.h"

namespace tavik {

QString localeCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::en:
            return QStringLiteral("en");
        case AppLocale::ru:
            return QStringLiteral("ru");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<AppLocale> localeFromCode(const QString& code) {
    for (const AppLocale locale : kSupportedLocales) {
        // Comparing through localeCode keeps both directions in agreement; the match is exact and
        // case-sensitive.
        if (localeCode(locale) == code) {
            return locale;
        }
    }
    return std::nullopt;
}

QLocale toQLocale(AppLocale locale) {
    switch (locale) {
        case AppLocale::en:
            return QLocale(QLocale::English);
        case AppLocale::ru:
            return QLocale(QLocale::Russian);
    }
    return QLocale(QLocale::English);
}

AppLocale resolveLocale(const std::optional<QString>& storedCode, const QLocale& system) {
    // A stored code wins even when unsupported: "de" gives English without asking the system.
    const QString code = storedCode ? *storedCode : QLocale::languageToCode(system.language());
    return localeFromCode(code).value_or(AppLocale::en);
}

}  // namespace tavik
