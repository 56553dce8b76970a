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
class LiveViewService;

// The settings sheet: language, theme, shot display, the live view and version. It stores nothing
// itself: each choice goes to its holder, which persists it and publishes the new state.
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
    // The live view's row: only where the program has a live-view server.
    Q_PROPERTY(bool liveViewAvailable READ liveViewAvailable CONSTANT)
    Q_PROPERTY(bool liveViewOn READ liveViewOn NOTIFY liveViewChanged)
    Q_PROPERTY(QString liveViewPort READ liveViewPort NOTIFY liveViewChanged)
    // While on: the address to type, which the QR code holds too.
    Q_PROPERTY(QString liveViewAddress READ liveViewAddress NOTIFY liveViewChanged)
    // Why the live view is off after a try to switch it on, or what is wrong with a typed port.
    Q_PROPERTY(QString liveViewMessage READ liveViewMessage NOTIFY liveViewChanged)

public:
    // liveView: none where the program has no live-view server.
    SettingsScreenModel(ServiceRegistry& registry, AppTexts& texts,
                        LiveViewService* liveView = nullptr, QObject* parent = nullptr);

    [[nodiscard]] QString languageName() const;
    [[nodiscard]] bool darkTheme() const { return m_theme == TavikThemeType::dark; }
    [[nodiscard]] QString shotDisplayName() const;
    [[nodiscard]] QString version() const { return m_version; }
    [[nodiscard]] QVariantList languageItems() const;
    [[nodiscard]] QVariantList shotDisplayItems() const;
    [[nodiscard]] bool liveViewAvailable() const { return m_liveView != nullptr; }
    [[nodiscard]] bool liveViewOn() const;
    [[nodiscard]] QString liveViewPort() const;
    [[nodiscard]] QString liveViewAddress() const;
    [[nodiscard]] QString liveViewMessage() const;

    // A tap on a theme tile: nothing when that theme is already the current one.
    Q_INVOKABLE void chooseTheme(bool dark);
    // "en" or "ru".
    Q_INVOKABLE void chooseLanguage(const QString& code);
    // The index of the mode: 0 single shot, 1 whole serie.
    Q_INVOKABLE void chooseShotDisplay(int mode);
    // The live view's switch: on when off, off when on.
    Q_INVOKABLE void toggleLiveView();
    // A port typed into the row: taken when it is one, else the message says what is wrong.
    Q_INVOKABLE void chooseLiveViewPort(const QString& text);

Q_SIGNALS:
    void changed();
    void liveViewChanged();

private:
    ServiceRegistry& m_registry;
    AppTexts& m_texts;
    LiveViewService* m_liveView = nullptr;
    // What was wrong with the last port typed; cleared by the next change of the live view.
    QString m_portMessage;
    QString m_version;
    TavikThemeType m_theme = TavikThemeType::dark;
    ShotDisplayMode m_shotDisplay = ShotDisplayMode::singleShot;
    Subscription m_settings;
    Subscription m_display;
};

}  // namespace tavik
