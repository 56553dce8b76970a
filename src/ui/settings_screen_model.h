#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "core/service_registry.h"
#include "core/subscription.h"
#include "settings/display_settings.h"
#include "settings/theme.h"

namespace tavik {

class AppTexts;

// The settings sheet: language, theme, shot display and version. It stores nothing itself:
// each choice goes to its holder, which persists it and publishes the new state.
class SettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings screen comes from the application object")

    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    Q_PROPERTY(bool darkTheme READ darkTheme NOTIFY changed)
    Q_PROPERTY(QString shotDisplayName READ shotDisplayName NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    // List sheet items: {label, icon, selected, value}.
    Q_PROPERTY(QVariantList languageItems READ languageItems NOTIFY changed)
    Q_PROPERTY(QVariantList shotDisplayItems READ shotDisplayItems NOTIFY changed)

public:
    SettingsScreenModel(ServiceRegistry& registry, AppTexts& texts, QObject* parent = nullptr);

    [[nodiscard]] QString languageName() const;
    [[nodiscard]] bool darkTheme() const { return m_theme == TavikThemeType::dark; }
    [[nodiscard]] QString shotDisplayName() const;
    [[nodiscard]] QString version() const { return m_version; }
    [[nodiscard]] QVariantList languageItems() const;
    [[nodiscard]] QVariantList shotDisplayItems() const;

    // A tap on a theme tile: nothing when that theme is already the current one.
    Q_INVOKABLE void chooseTheme(bool dark);
    // "en" or "ru".
    Q_INVOKABLE void chooseLanguage(const QString& code);
    // The index of the mode: 0 single shot, 1 whole serie.
    Q_INVOKABLE void chooseShotDisplay(int mode);

Q_SIGNALS:
    void changed();

private:
    ServiceRegistry& m_registry;
    AppTexts& m_texts;
    QString m_version;
    TavikThemeType m_theme = TavikThemeType::dark;
    ShotDisplayMode m_shotDisplay = ShotDisplayMode::singleShot;
    Subscription m_settings;
    Subscription m_display;
};

}  // namespace tavik
