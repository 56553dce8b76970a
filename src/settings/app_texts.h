#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>
#include <memory>
#include <vector>

#include "core/subscription.h"
#include "settings/app_locale.h"
#include "settings/display_settings.h"
#include "settings/theme.h"

namespace tavik {

class SettingsHolder;

// The program's own texts in the current interface language.
//
// English texts live in the source; the Russian ones in the translation compiled into the
// program. Switching the locale installs the matching translations (the program's own and the
// toolkit's standard texts) and emits languageChanged, after which the interface retranslates.
class AppTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString localeCode READ localeCode NOTIFY languageChanged)

public:
    explicit AppTexts(QObject* parent = nullptr);
    ~AppTexts() override;

    [[nodiscard]] AppLocale locale() const { return m_locale; }
    [[nodiscard]] QString localeCode() const { return tavik::localeCode(m_locale); }

    // Installs the translations of the locale; emits languageChanged when the locale changes.
    void setLocale(AppLocale locale);
    // From now on follows the locale that the holder publishes, starting with its current one.
    void follow(SettingsHolder& holder);

    // Whether the toolkit's own Russian texts were found and installed.
    [[nodiscard]] bool hasToolkitTranslations() const { return !m_toolkitTranslators.empty(); }

    [[nodiscard]] QString themeName(TavikThemeType type) const;
    // Language names read the same in every interface language; an unknown code shows as is.
    [[nodiscard]] Q_INVOKABLE QString languageName(const QString& code) const;
    [[nodiscard]] QString languageName(AppLocale locale) const;
    [[nodiscard]] QString shotDisplayModeName(ShotDisplayMode mode) const;
    [[nodiscard]] QString scorePaneCaption() const;
    [[nodiscard]] QString seriesSumPaneCaption(SeriesSumCornerPaneMode mode) const;
    [[nodiscard]] QString matchSumPaneCaption() const;

Q_SIGNALS:
    void languageChanged();

private:
    void removeTranslations();
    void installRussian();

    AppLocale m_locale = AppLocale::en;
    std::unique_ptr<QTranslator> m_appTranslator;
    std::vector<std::unique_ptr<QTranslator>> m_toolkitTranslators;
    Subscription m_following;
};

}  // namespace tavik
