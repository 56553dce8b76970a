/*
 * Turns the settings, display-settings and live-view state into properties for the settings sheet
 * and turns its choices into events. The two watchers copy the theme and the shot display mode
 * into members and announce them with changed; the language is read from AppTexts on demand.
 * Choices go the other way, as events to the holders, and leave those members alone until the new
 * state comes back through the watchers. The live view has its own signal, and its methods accept
 * a null service.
 */
#include "ui/settings_screen_model.h"

#include <array>

#include "core/app_diagnostics.h"
#include "liveview/live_view_service.h"
#include "settings/app_texts.h"
#include "settings/display_settings_holder.h"
#include "settings/settings_holder.h"
#include "ui/holder_providers.h"
#include "ui/list_sheet_item.h"

namespace tavik {

namespace {

QVariant listItem(const QString& label, bool selected, const QVariant& value) {
    return QVariant::fromValue(ListSheetItem{label, QString(), selected, value});
}

// The position in this array is the value a list item carries: shotDisplayItems hands out 0 for
// singleShot and 1 for wholeSerie, and chooseShotDisplay looks the same number up here. Reordering
// changes what a stored or hard-coded index means to callers.
constexpr std::array kShotDisplayModes{ShotDisplayMode::singleShot, ShotDisplayMode::wholeSerie};

}  // namespace

SettingsScreenModel::SettingsScreenModel(ServiceRegistry& registry, AppTexts& texts,
                                         LiveViewService* liveView, QObject* parent)
    : QObject(parent),
      m_registry(registry),
      m_texts(texts),
      m_liveView(liveView),
      m_version(registry.get<AppDiagnostics>().versionText()) {
    m_settings = provideSettingsHolder(registry).watch([this](const SettingsState& state) {
        m_theme = state.theme.type;
        Q_EMIT changed();
    });
    m_display =
        provideDisplaySettingsHolder(registry).watch([this](const DisplaySettingsState& state) {
            m_shotDisplay = state.settings.shotDisplayMode;
            Q_EMIT changed();
        });
    // The item labels are translated when read, so a new language has to make QML read them again
    // even though no setting held here has changed.
    connect(&m_texts, &AppTexts::languageChanged, this, &SettingsScreenModel::changed);
    if (m_liveView) {
        connect(m_liveView, &LiveViewService::changed, this, [this] {
            // Cleared before the signal, so that liveViewMessage, read again in response, reports
            // the service's own state instead of an old typing mistake.
            m_portMessage.clear();
            Q_EMIT liveViewChanged();
        });
        connect(&m_texts, &AppTexts::languageChanged, this, &SettingsScreenModel::liveViewChanged);
    }
}

bool SettingsScreenModel::liveViewOn() const {
    return m_liveView && m_liveView->isOn();
}

QString SettingsScreenModel::liveViewPort() const {
    return m_liveView ? QString::number(m_liveView->port()) : QString();
}

QString SettingsScreenModel::liveViewAddress() const {
    return m_liveView ? m_liveView->address() : QString();
}

// A rejected port takes precedence over a failed start, because it answers the user's latest
// input.
QString SettingsScreenModel::liveViewMessage() const {
    if (!m_portMessage.isEmpty()) {
        return m_portMessage;
    }
    if (!m_liveView || m_liveView->failure().isEmpty()) {
        return {};
    }
    return tr("The live view could not start: %1").arg(m_liveView->failure());
}

void SettingsScreenModel::toggleLiveView() {
    if (!m_liveView) {
        return;
    }
    if (m_liveView->isOn()) {
        m_liveView->switchOff();
    } else {
        m_liveView->switchOn();
    }
}

void SettingsScreenModel::chooseLiveViewPort(const QString& text) {
    if (!m_liveView) {
        return;
    }
    const std::optional<quint16> port = parsePort(text);
    if (!port) {
        m_portMessage = tr("A port is a whole number from 1 to 65535.");
        Q_EMIT liveViewChanged();
        return;
    }
    m_portMessage.clear();
    // The port is already in use by the service, so it is not called and no change would come from
    // it; the signal is sent here to show that the message is gone.
    if (*port == m_liveView->port()) {
        Q_EMIT liveViewChanged();
        return;
    }
    m_liveView->setPort(*port);
}

QString SettingsScreenModel::languageName() const {
    return m_texts.languageName(m_texts.locale());
}

QString SettingsScreenModel::shotDisplayName() const {
    return m_texts.shotDisplayModeName(m_shotDisplay);
}

QVariantList SettingsScreenModel::languageItems() const {
    QVariantList items;
    for (const AppLocale locale : kSupportedLocales) {
        items.append(
            listItem(m_texts.languageName(locale), locale == m_texts.locale(), localeCode(locale)));
    }
    return items;
}

QVariantList SettingsScreenModel::shotDisplayItems() const {
    QVariantList items;
    for (std::size_t i = 0; i < kShotDisplayModes.size(); ++i) {
        items.append(listItem(m_texts.shotDisplayModeName(kShotDisplayModes[i]),
                              kShotDisplayModes[i] == m_shotDisplay, static_cast<int>(i)));
    }
    return items;
}

void SettingsScreenModel::chooseTheme(bool dark) {
    const TavikThemeType wanted = dark ? TavikThemeType::dark : TavikThemeType::light;
    if (wanted == m_theme) {
        return;
    }
    provideSettingsHolder(m_registry).add(SetTheme{wanted});
}

void SettingsScreenModel::chooseLanguage(const QString& code) {
    if (const auto locale = localeFromCode(code)) {
        provideSettingsHolder(m_registry).add(SetLocale{*locale});
    }
}

void SettingsScreenModel::chooseShotDisplay(int mode) {
    // The range is checked while the index is still signed: -1 cast to std::size_t would become a
    // huge index.
    if (mode < 0 || mode >= static_cast<int>(kShotDisplayModes.size())) {
        return;
    }
    provideDisplaySettingsHolder(m_registry)
        .add(SetShotDisplayMode{kShotDisplayModes[static_cast<std::size_t>(mode)]});
}

}  // namespace tavik
