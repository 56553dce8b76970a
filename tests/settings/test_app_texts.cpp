/*
 * Checks that captions follow the chosen language, both when it is set directly and when it comes
 * from the settings. A switch through AppTexts must also reach the toolkit's own texts, which are
 * read through the application-wide QCoreApplication::translate. In the settings case a SetLocale
 * event goes into SettingsHolder, and the AppTexts that follows it answers with languageChanged.
 * Tests start from a new AppTexts, and signal counts add up from the moment the spy is made.
 */
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QtTest>

#include "settings/app_texts.h"
#include "settings/locale_store.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "settings/settings_holder.h"
#include "settings/theme_store.h"

using namespace tavik;

class TestAppTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A path starting with :/ names a Qt resource inside the program, so this does not depend on
    // installed files.
    void russianTranslationIsCompiledIn() {
        QVERIFY(QFile::exists(QStringLiteral(":/i18n/tavik_ru.qm")));
    }

    void switchingTheLocaleChangesTheTexts() {
        AppTexts texts;
        QSignalSpy changed(&texts, &AppTexts::languageChanged);
        QCOMPARE(texts.themeName(TavikThemeType::dark), QStringLiteral("Dark"));

        texts.setLocale(AppLocale::ru);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(texts.localeCode(), QStringLiteral("ru"));
        QCOMPARE(texts.themeName(TavikThemeType::dark), QStringLiteral("Темная"));
        QCOMPARE(texts.themeName(TavikThemeType::light), QStringLiteral("Светлая"));
        QCOMPARE(texts.shotDisplayModeName(ShotDisplayMode::wholeSerie),
                 QStringLiteral("Вся серия"));
        QCOMPARE(texts.scorePaneCaption(), QStringLiteral("Результат"));
        QCOMPARE(texts.matchSumPaneCaption(), QStringLiteral("Общая сумма"));
        // One English caption, two Russian ones.
        QCOMPARE(texts.seriesSumPaneCaption(SeriesSumCornerPaneMode::serieInteger),
                 QStringLiteral("Сумма серии"));
        // Russian tells one series (серии) from several (серий), so the mode must choose the text;
        // the shared English caption cannot.
        QCOMPARE(texts.seriesSumPaneCaption(SeriesSumCornerPaneMode::allSeriesDecimal),
                 QStringLiteral("Сумма серий"));
        // Language names read the same in both languages.
        QCOMPARE(texts.languageName(AppLocale::en), QStringLiteral("English"));
        QCOMPARE(texts.languageName(QStringLiteral("ru")), QStringLiteral("Русский"));
        // A code without a known name comes back unchanged.
        QCOMPARE(texts.languageName(QStringLiteral("de")), QStringLiteral("de"));

        // Setting the current locale again emits nothing, so the count stays at 1.
        texts.setLocale(AppLocale::ru);
        QCOMPARE(changed.count(), 1);

        texts.setLocale(AppLocale::en);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(texts.themeName(TavikThemeType::dark), QStringLiteral("Dark"));
        QCOMPARE(texts.seriesSumPaneCaption(SeriesSumCornerPaneMode::allSeriesDecimal),
                 QStringLiteral("Series Total"));
    }

    void toolkitTextsFollowTheLocale() {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + QStringLiteral("/qtbase_ru.qm"))) {
            QSKIP("The toolkit's Russian translation is not installed");
        }
        AppTexts texts;
        texts.setLocale(AppLocale::ru);
        QVERIFY(texts.hasToolkitTranslations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        texts.setLocale(AppLocale::en);
        // With no matching translation, translate returns its source text, so Cancel shows that
        // the Russian one no longer answers.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void followsTheLanguageChosenInTheSettings() {
        // Locals are destroyed in reverse order, so the temporary folder outlives the objects
        // built on it.
        PreferencesFixture fixture;
        PreferencesStore preferences(fixture.path());
        ThemeStore themes(preferences);
        // The new folder holds no preferences file, so the Russian locale passed here decides the
        // starting language.
        LocaleStore locales(preferences, QLocale(QLocale::Russian));
        SettingsHolder holder(themes, locales);

        AppTexts texts;
        texts.follow(holder);
        QCOMPARE(texts.themeName(TavikThemeType::dark), QStringLiteral("Темная"));

        // The spy is made after follow, so only the switch to English is counted. QTRY_COMPARE
        // runs the event loop while it waits for the holder to handle the event.
        QSignalSpy changed(&texts, &AppTexts::languageChanged);
        holder.add(SetLocale{AppLocale::en});
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(texts.themeName(TavikThemeType::dark), QStringLiteral("Dark"));
    }
};

QTEST_MAIN(TestAppTexts)
#include "test_app_texts.moc"
