/*
 * Swaps the Qt translators installed in the application when the interface language changes, and
 * looks up names and captions for the interface. A locale arrives through a direct call of
 * setLocale or through the subscription made in follow. The old translators go first, the Russian
 * ones are loaded if wanted, and languageChanged comes last. Captions are not cached: a lookup
 * answers from the translators installed at that moment, so a shown text has to be asked for again
 * after the signal.
 */
#include "settings/app_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <array>

#include "core/logging.h"
#include "settings/settings_holder.h"

namespace tavik {

namespace {

const QString kAppTranslation = QStringLiteral(":/i18n/tavik_ru.qm");
// The toolkit's standard texts: dialogs and controls of Qt Base and Qt Quick.
const std::array kToolkitCatalogues{QStringLiteral("qtbase_ru"),
                                    QStringLiteral("qtdeclarative_ru")};

}  // namespace

AppTexts::AppTexts(QObject* parent) : QObject(parent) {}

AppTexts::~AppTexts() {
    removeTranslations();
}

void AppTexts::setLocale(AppLocale locale) {
    // The locale starts as English, so a first call with English installs nothing and emits
    // nothing.
    if (locale == m_locale) {
        return;
    }
    removeTranslations();
    // English needs no translator, because the source texts are English and show through once the
    // others are removed.
    if (locale == AppLocale::ru) {
        installRussian();
    }
    // Set before the signal, so that a slot reading locale() or localeCode() already gets the new
    // value.
    m_locale = locale;
    Q_EMIT languageChanged();
}

void AppTexts::follow(SettingsHolder& holder) {
    m_following = holder.watch([this](const SettingsState& state) { setLocale(state.locale); });
}

void AppTexts::removeTranslations() {
    if (m_appTranslator) {
        // The application keeps plain pointers and does not own translators, so each one is taken
        // off its list before its owner deletes it.
        QCoreApplication::removeTranslator(m_appTranslator.get());
        m_appTranslator.reset();
    }
    for (const auto& translator : m_toolkitTranslators) {
        QCoreApplication::removeTranslator(translator.get());
    }
    m_toolkitTranslators.clear();
}

void AppTexts::installRussian() {
    auto own = std::make_unique<QTranslator>();
    // Only a loaded translator is installed and kept. After a failure the pointer stays null and
    // the program's own texts appear in English, though the locale still becomes Russian.
    if (own->load(kAppTranslation)) {
        QCoreApplication::installTranslator(own.get());
        m_appTranslator = std::move(own);
    } else {
        qCWarning(lcSettings).noquote() << "The Russian texts are missing from" << kAppTranslation;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Each catalogue stands alone: if one is missing the other is still installed, and
    // hasToolkitTranslations() is then true.
    for (const QString& catalogue : kToolkitCatalogues) {
        auto toolkit = std::make_unique<QTranslator>();
        if (toolkit->load(catalogue, folder)) {
            QCoreApplication::installTranslator(toolkit.get());
            m_toolkitTranslators.push_back(std::move(toolkit));
        } else {
            qCInfo(lcSettings).noquote() << "No toolkit translation" << catalogue << "in" << folder;
        }
    }
}

QString AppTexts::themeName(TavikThemeType type) const {
    switch (type) {
        case TavikThemeType::light:
            // The context and the source text together form the lookup key, so changing either one
            // here loses the translation until the catalogue changes too.
            return QCoreApplication::translate("AppTexts", "Light");
        case TavikThemeType::dark:
            return QCoreApplication::translate("AppTexts", "Dark");
    }
    return {};
}

QString AppTexts::languageName(const QString& code) const {
    if (const auto locale = localeFromCode(code)) {
        return languageName(*locale);
    }
    return code;
}

QString AppTexts::languageName(AppLocale locale) const {
    switch (locale) {
        case AppLocale::en:
            return QStringLiteral("English");
        case AppLocale::ru:
            return QStringLiteral("Русский");
    }
    return {};
}

QString AppTexts::shotDisplayModeName(ShotDisplayMode mode) const {
    switch (mode) {
        case ShotDisplayMode::singleShot:
            return QCoreApplication::translate("AppTexts", "Single Shot");
        case ShotDisplayMode::wholeSerie:
            return QCoreApplication::translate("AppTexts", "Whole Serie");
    }
    return {};
}

QString AppTexts::scorePaneCaption() const {
    return QCoreApplication::translate("AppTexts", "Score");
}

QString AppTexts::seriesSumPaneCaption(SeriesSumCornerPaneMode mode) const {
    switch (mode) {
        case SeriesSumCornerPaneMode::serieDecimal:
        case SeriesSumCornerPaneMode::serieInteger:
            // The third argument tells two equal source texts apart. Without a translator both
            // cases read "Series Total", while a catalogue can give each its own wording.
            return QCoreApplication::translate("AppTexts", "Series Total",
                                               "sum of the series in focus");
        case SeriesSumCornerPaneMode::allSeriesDecimal:
        case SeriesSumCornerPaneMode::allSeriesInteger:
            return QCoreApplication::translate("AppTexts", "Series Total",
                                               "sums of all match series");
    }
    return {};
}

QString AppTexts::matchSumPaneCaption() const {
    return QCoreApplication::translate("AppTexts", "Match Total");
}

}  // namespace tavik
