/*
 * Follows the theme and language choices from the ini file to the state that the screens read. The
 * theme store and the locale store turn stored names into a theme and a locale, falling back when
 * a name is missing or unknown, and the holder joins both into one state. A choice goes in through
 * add, is put in the preferences and then published to listeners; settle has to come before the
 * checks. A second Settings on the same path stands for a restart.
 */
#include <qcoro/qcorotask.h>
#include <QtTest>

#include "settings/locale_store.h"
#include "settings/preference_keys.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "settings/settings_holder.h"
#include "settings/theme_store.h"

using namespace tavik;

Q_DECLARE_METATYPE(tavik::TavikThemeType)
Q_DECLARE_METATYPE(tavik::AppLocale)

namespace {

// The three services of the theme and language settings, built as start-up builds them.
struct Settings {
    // The system locale is fixed at English unless a test gives one, so results do not depend on
    // the language of the machine that runs them.
    explicit Settings(const QString& path, const QLocale& system = QLocale(QLocale::English))
        : preferences(path),
          themes(preferences),
          locales(preferences, system),
          holder(themes, locales) {}

    // Members are built in the order of declaration, whatever the initialiser list says.
    // preferences must stay first because both stores are built on it, and holder last because it
    // is built on them; destruction then runs the other way, holder first.
    PreferencesStore preferences;
    ThemeStore themes;
    LocaleStore locales;
    SettingsHolder holder;
};

}  // namespace

class TestSettingsHolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshStartTakesDarkAndTheSystemLanguage_data() {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<AppLocale>("expected");
        QTest::newRow("Russian system")
            << QLocale(QLocale::Russian, QLocale::Russia) << AppLocale::ru;
        QTest::newRow("English system")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << AppLocale::en;
        // A system language other than Russian or English falls back to English.
        QTest::newRow("German system")
            << QLocale(QLocale::German, QLocale::Germany) << AppLocale::en;
        QTest::newRow("C locale") << QLocale::c() << AppLocale::en;
    }

    void freshStartTakesDarkAndTheSystemLanguage() {
        QFETCH(QLocale, system);
        QFETCH(AppLocale, expected);
        PreferencesFixture fixture;
        {
            Settings settings(fixture.path(), system);
            QCOMPARE(settings.holder.state().theme, AppTheme::build(TavikThemeType::dark));
            QCOMPARE(settings.holder.state().locale, expected);
        }
        // The defaults are not written, so a later start under another system language resolves
        // the language anew.
        QVERIFY(!fixture.fileExists());
    }

    void storedChoicesAreResolved_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TavikThemeType>("theme");
        QTest::addColumn<AppLocale>("locale");
        QTest::newRow("light, Russian") << QByteArray("[General]\ntheme=light\ncurrentLocale=ru\n")
                                        << TavikThemeType::light << AppLocale::ru;
        QTest::newRow("dark, English") << QByteArray("[General]\ntheme=dark\ncurrentLocale=en\n")
                                       << TavikThemeType::dark << AppLocale::en;
        // Names that mean nothing give dark and English, whatever the system says.
        QTest::newRow("unknown names")
            << QByteArray("[General]\ntheme=Light\ncurrentLocale=ru_RU\n") << TavikThemeType::dark
            << AppLocale::en;
        // A key with an empty value counts as a stored name that means nothing, not as a missing
        // key: the system is Russian in this test and the result is still English.
        QTest::newRow("empty names") << QByteArray("[General]\ntheme=\ncurrentLocale=\n")
                                     << TavikThemeType::dark << AppLocale::en;
    }

    void storedChoicesAreResolved() {
        QFETCH(QByteArray, file);
        QFETCH(TavikThemeType, theme);
        QFETCH(AppLocale, locale);
        PreferencesFixture fixture;
        fixture.writeFile(file);
        // A Russian system makes the rows telling: where English is expected, it cannot have come
        // from the system.
        Settings settings(fixture.path(), QLocale(QLocale::Russian));
        QCOMPARE(settings.holder.state().theme.type, theme);
        QCOMPARE(settings.holder.state().locale, locale);
        // Nothing is corrected in the store.
        QCOMPARE(fixture.fileBytes(), file);
    }

    // Choosing the theme already in force has to stop before the write and before the publication;
    // the file's bytes show the first and the counter the second.
    void choosingTheStoredThemeWritesNothing() {
        PreferencesFixture fixture;
        const QByteArray handWritten = "; kept as written\n[General]\ntheme = dark\n";
        fixture.writeFile(handWritten);
        Settings settings(fixture.path());
        int published = 0;
        // observe calls back at once with the current theme, unlike listen on the holder, so the
        // count is 1 before the choice is made.
        const auto watching =
            settings.themes.theme().observe([&](const AppTheme&) { ++published; });

        settings.holder.add(SetTheme{TavikThemeType::dark});
        settle(settings.holder);

        // A rewrite would have normalised the file and dropped the comment.
        QCOMPARE(fixture.fileBytes(), handWritten);
        QCOMPARE(published, 1);  // only the replay of the current theme
        QCOMPARE(settings.holder.state().theme.type, TavikThemeType::dark);
    }

    void themeChoiceIsAppliedAfterItIsStored() {
        PreferencesFixture fixture;
        {
            Settings settings(fixture.path());
            std::vector<TavikThemeType> states;
            // A failing QCOMPARE leaves just the lambda; the test is marked as failed and goes on,
            // and the state is not added to the list.
            const auto listening = settings.holder.listen([&](const SettingsState& state) {
                // The choice is in the preferences before the screens hear of it.
                QCOMPARE(stored(settings.preferences, PreferenceKeys::theme),
                         themeTypeName(state.theme.type));
                states.push_back(state.theme.type);
            });
            settings.holder.add(SetTheme{TavikThemeType::light});
            // The second, equal choice must publish nothing, which leaves one entry in states. An
            // entry for dark would mean that listen had replayed the starting state.
            settings.holder.add(SetTheme{TavikThemeType::light});
            settle(settings.holder);
            QCOMPARE(states, std::vector<TavikThemeType>{TavikThemeType::light});
            QCOMPARE(settings.holder.state().theme, AppTheme::build(TavikThemeType::light));
            QCOMPARE(settings.themes.current().type, TavikThemeType::light);
        }
        Settings restarted(fixture.path());
        QCOMPARE(restarted.holder.state().theme.type, TavikThemeType::light);
    }

    void languageChoiceSurvivesRestart() {
        PreferencesFixture fixture;
        {
            Settings settings(fixture.path(), QLocale(QLocale::English));
            settings.holder.add(SetLocale{AppLocale::ru});
            settle(settings.holder);
            QCOMPARE(settings.holder.state().locale, AppLocale::ru);
            QCOMPARE(settings.holder.state().theme.type, TavikThemeType::dark);
        }
        // English is the system language again, so ru can only have come from the file.
        Settings restarted(fixture.path(), QLocale(QLocale::English));
        QCOMPARE(restarted.holder.state().locale, AppLocale::ru);
        QCOMPARE(stored(restarted.preferences, PreferenceKeys::currentLocale),
                 QStringLiteral("ru"));
    }

    void choicesApplyForTheRunWhenTheStoreCannotBeWritten() {
        PreferencesFixture fixture;
        {
            Settings settings(fixture.path());
            fixture.makeUnwritable();
            settings.holder.add(SetTheme{TavikThemeType::light});
            settings.holder.add(SetLocale{AppLocale::ru});
            settle(settings.holder);
            QCOMPARE(settings.holder.state().theme.type, TavikThemeType::light);
            QCOMPARE(settings.holder.state().locale, AppLocale::ru);
            // Made writable before the stores are destroyed, so a late repeat of the failed writes
            // would succeed and show up as light and ru after the restart.
            fixture.makeWritableAgain();
        }
        Settings restarted(fixture.path());
        QCOMPARE(restarted.holder.state().theme.type, TavikThemeType::dark);
        QCOMPARE(restarted.holder.state().locale, AppLocale::en);
    }

    void themeCarriesTheSetsOfItsType() {
        const AppTheme light = AppTheme::build(TavikThemeType::light);
        const AppTheme dark = AppTheme::build(TavikThemeType::dark);
        QVERIFY(!light.darkBrightness);
        QVERIFY(dark.darkBrightness);
        QCOMPARE(light.palette, ThemePalette::light());
        QCOMPARE(dark.palette, ThemePalette::dark());
        QCOMPARE(light.targetColours, TargetColours::light());
        QCOMPARE(dark.targetColours, TargetColours::dark());
        QCOMPARE(light.logo, LogoColours::light());
        QCOMPARE(dark.logo, LogoColours::dark());
        QVERIFY(light.emphasis.useFade);
        QCOMPARE(light.emphasis.emphasisText.weight, 700);
        QVERIFY(!dark.emphasis.useFade);
        QCOMPARE(dark.emphasis.emphasisText.weight, 400);
        QVERIFY(light.panelShadows.shadows.empty());
        QCOMPARE(dark.panelShadows.shadows.size(), std::size_t(3));
        QCOMPARE(light.notificationText.size, 14.0);
        // Translucent slots keep their opacity; the rest are opaque.
        QCOMPARE(qRound(light.palette.scrim.alphaF() * 100), 10);
        // An alpha channel is held in whole steps, so opacity is compared in rounded percent. For
        // example 26 of 255 is 0.102, which gives 10.
        QCOMPARE(qRound(dark.palette.scrim.alphaF() * 100), 60);
        QCOMPARE(dark.palette.accent.rgba(), 0xFF09E57Cu);
        QCOMPARE(light.toolkitPalette().color(QPalette::Window), light.palette.surface);
    }
};

QTEST_MAIN(TestSettingsHolder)
#include "test_settings_holder.moc"
