/*
 * Checks how the four display modes are turned into JSON and back, how the corner panes step
 * through their values, and how a change reaches the preferences file. The codec is tested on bare
 * text; the persistence tests stack a holder on a display settings store on a preferences store,
 * each built from the one before. A change goes in through add, and settle comes before the checks
 * of the holder's state, of what the store loads and of the stored text. A restart is imitated by
 * building new stores on the same fixture path.
 */
#include <qcoro/qcorotask.h>
#include <QtTest>

#include "core/failures.h"
#include "settings/display_settings.h"
#include "settings/display_settings_holder.h"
#include "settings/display_settings_store.h"
#include "settings/preference_keys.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"

using namespace tavik;

Q_DECLARE_METATYPE(tavik::DisplaySettings)

namespace {

// The encoder's exact output for default settings: all four members, in this order, without
// spaces. It is compared as text, so swapping two members or adding a space fails the test even
// though the JSON would mean the same.
const QString kDefaultsRecord = QStringLiteral(
    R"({"shotDisplayMode":"wholeSerie","scoreCornerPaneMode":"decimal",)"
    R"("seriesSumCornerPaneMode":"serieDecimal","matchSumCornerPaneMode":"matchDecimal"})");

std::vector<TargetRef> someTargets() {
    auto first = std::make_shared<TargetDefinition>();
    first->uuid = QStringLiteral("t-1");
    auto second = std::make_shared<TargetDefinition>();
    second->uuid = QStringLiteral("t-2");
    return {first, second};
}

DisplaySettings with(ScoreCornerPaneMode score) {
    DisplaySettings settings;
    settings.scoreCornerPaneMode = score;
    return settings;
}

}  // namespace

class TestDisplaySettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DisplaySettings>("expected");
        QTest::newRow("empty object") << QStringLiteral("{}") << DisplaySettings{};
        QTest::newRow("only the score pane")
            << QStringLiteral(R"({"scoreCornerPaneMode": "integer"})")
            << with(ScoreCornerPaneMode::integer);
        // Null counts as absent. Only the score pane has a value here, so the result equals the
        // row above, while a number in place of the null would be a type error.
        QTest::newRow("null members take defaults")
            << QStringLiteral(R"({"shotDisplayMode": null, "scoreCornerPaneMode": "integer",)"
                              R"( "matchSumCornerPaneMode": null})")
            << with(ScoreCornerPaneMode::integer);
        QTest::newRow("unknown members are ignored")
            << QStringLiteral(R"({"colour": 3, "scoreCornerPaneMode": "integer"})")
            << with(ScoreCornerPaneMode::integer);
        QTest::newRow("every member, any order")
            << QStringLiteral(
                   R"({"matchSumCornerPaneMode": "matchInteger",)"
                   R"( "seriesSumCornerPaneMode": "allSeriesInteger",)"
                   R"( "scoreCornerPaneMode": "integer", "shotDisplayMode": "singleShot"})")
            << DisplaySettings{ShotDisplayMode::singleShot, ScoreCornerPaneMode::integer,
                               SeriesSumCornerPaneMode::allSeriesInteger,
                               MatchSumCornerPaneMode::matchInteger};
    }

    void decodes() {
        QFETCH(QString, text);
        QFETCH(DisplaySettings, expected);
        QCOMPARE(decodeDisplaySettings(text), expected);
    }

    // The kind tells which stage refuses the text: format when it is no acceptable JSON object,
    // type when a known member holds something other than a string or null, argument when the
    // string names no mode. The message column is filled and compared only for argument.
    void rejectsWhatItCannotDecode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QStringLiteral("{shotDisplayMode") << "format" << QString();
        QTest::newRow("an array") << QStringLiteral(R"(["wholeSerie"])") << "format" << QString();
        // The text is a JSON string whose content happens to be {}; it must not be unwrapped and
        // taken for an empty object.
        QTest::newRow("a string") << QStringLiteral(R"("{}")") << "format" << QString();
        QTest::newRow("a number member")
            << QStringLiteral(R"({"scoreCornerPaneMode": 1})") << "type" << QString();
        // 1e999 is beyond the range of a double, about 1.8e308. It is refused as a format error,
        // whereas the number 1 in the row above gets as far as the type check.
        QTest::newRow("1e999") << QStringLiteral(R"({"shotDisplayMode": 1e999})") << "format"
                               << QString();
        QTest::newRow("-1e999") << QStringLiteral(R"({"matchSumCornerPaneMode": -1e999})")
                                << "format" << QString();
        // The brackets balance, so depth is all that is wrong with this text. Nesting this deep
        // has to end in an exception and not in an exhausted call stack.
        QTest::newRow("100 000 levels") << QStringLiteral(R"({"shotDisplayMode": %1})")
                                               .arg(QString(100000, u'[') + QString(100000, u']'))
                                        << "format" << QString();
        QTest::newRow("a boolean member")
            << QStringLiteral(R"({"shotDisplayMode": true})") << "type" << QString();
        QTest::newRow("an object member")
            << QStringLiteral(R"({"seriesSumCornerPaneMode": {}})") << "type" << QString();
        QTest::newRow("unknown shot display mode")
            << QStringLiteral(R"({"shotDisplayMode": "allShots"})") << "argument"
            << QStringLiteral(
                   "`allShots` is not one of the supported values: singleShot, wholeSerie");
        // Only the case of the first letter differs from serieDecimal, so names are matched with
        // case. The message lists the values in the order in which nextMode steps through them.
        QTest::newRow("unknown series pane mode")
            << QStringLiteral(R"({"seriesSumCornerPaneMode": "SerieDecimal"})") << "argument"
            << QStringLiteral(
                   "`SerieDecimal` is not one of the supported values: serieDecimal, "
                   "serieInteger, allSeriesDecimal, allSeriesInteger");
    }

    void rejectsWhatItCannotDecode() {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        try {
            (void)decodeDisplaySettings(text);
            // Reached only when nothing was thrown. With a wrong exception type, the catch that
            // takes it compares its own kind with the row's and fails showing both names.
            QFAIL("decoded");
        } catch (const ArgumentError& error) {
            QCOMPARE(kind, QStringLiteral("argument"));
            QCOMPARE(error.text(), message);
        } catch (const TypeError&) {
            QCOMPARE(kind, QStringLiteral("type"));
        } catch (const FormatError&) {
            QCOMPARE(kind, QStringLiteral("format"));
        }
    }

    void encodesAllFourMembersInOrder() {
        QCOMPARE(encodeDisplaySettings(DisplaySettings{}), kDefaultsRecord);
        const DisplaySettings changed{ShotDisplayMode::singleShot, ScoreCornerPaneMode::integer,
                                      SeriesSumCornerPaneMode::allSeriesDecimal,
                                      MatchSumCornerPaneMode::matchInteger};
        // Each member differs from its default here. If the encoder dropped one, the decoder would
        // fill in the default and the comparison would fail; with default settings the loss would
        // go unseen.
        QCOMPARE(decodeDisplaySettings(encodeDisplaySettings(changed)), changed);
    }

    void cornerPanesCycleThroughTheirValues() {
        QCOMPARE(nextMode(ScoreCornerPaneMode::decimal), ScoreCornerPaneMode::integer);
        QCOMPARE(nextMode(ScoreCornerPaneMode::integer), ScoreCornerPaneMode::decimal);
        QCOMPARE(nextMode(MatchSumCornerPaneMode::matchDecimal),
                 MatchSumCornerPaneMode::matchInteger);
        QCOMPARE(nextMode(MatchSumCornerPaneMode::matchInteger),
                 MatchSumCornerPaneMode::matchDecimal);
        QCOMPARE(nextMode(SeriesSumCornerPaneMode::serieDecimal),
                 SeriesSumCornerPaneMode::serieInteger);
        QCOMPARE(nextMode(SeriesSumCornerPaneMode::serieInteger),
                 SeriesSumCornerPaneMode::allSeriesDecimal);
        QCOMPARE(nextMode(SeriesSumCornerPaneMode::allSeriesDecimal),
                 SeriesSumCornerPaneMode::allSeriesInteger);
        QCOMPARE(nextMode(SeriesSumCornerPaneMode::allSeriesInteger),
                 SeriesSumCornerPaneMode::serieDecimal);
    }

    void freshStoreGivesDefaultsAndWritesNothing() {
        PreferencesFixture fixture;
        const auto targets = someTargets();
        {
            PreferencesStore preferences(fixture.path());
            DisplaySettingsStore store(preferences, targets);
            DisplaySettingsHolder holder(store);
            QCOMPARE(holder.state().settings, DisplaySettings{});
            QCOMPARE(*holder.state().targets, targets);
        }
        // Checked after the inner block because a store completes its pending writes when it is
        // destroyed; a write started by merely loading would have reached the file by now.
        QVERIFY(!fixture.fileExists());
    }

    void partialRecordIsCompletedAtTheNextChange() {
        PreferencesFixture fixture;
        PreferencesStore preferences(fixture.path());
        QCoro::waitFor(
            preferences.setString(PreferenceKeys::targetDisplaySettings,
                                  QStringLiteral(R"({"scoreCornerPaneMode":"integer"})")));
        DisplaySettingsStore store(preferences, someTargets());
        DisplaySettingsHolder holder(store);
        QCOMPARE(holder.state().settings, with(ScoreCornerPaneMode::integer));

        // Changing the shot display mode rewrites the whole record: the stored integer is carried
        // over, and the two members that were missing are written with their defaults.
        holder.add(SetShotDisplayMode{ShotDisplayMode::singleShot});
        settle(holder);
        QCOMPARE(
            stored(preferences, PreferenceKeys::targetDisplaySettings),
            QStringLiteral(R"({"shotDisplayMode":"singleShot","scoreCornerPaneMode":"integer",)"
                           R"("seriesSumCornerPaneMode":"serieDecimal",)"
                           R"("matchSumCornerPaneMode":"matchDecimal"})"));
    }

    void fourTapsOnTheSeriesPaneReturnToTheStartAndEachIsSaved() {
        PreferencesFixture fixture;
        const auto start = SeriesSumCornerPaneMode::serieDecimal;
        auto mode = start;
        // The modes after the taps are serieInteger, allSeriesDecimal, allSeriesInteger and
        // serieDecimal again. The first run finds no file, so start has to equal the default.
        for (int tap = 0; tap < 4; ++tap) {
            // A new run for every tap: what the screen shows after it is what was saved.
            PreferencesStore preferences(fixture.path());
            DisplaySettingsStore store(preferences, someTargets());
            DisplaySettingsHolder holder(store);
            QCOMPARE(holder.state().settings.seriesSumCornerPaneMode, mode);
            // One change must give exactly one call. The count also shows that listen does not
            // replay the current state, or it would be 2.
            int emitted = 0;
            const auto listening = holder.listen([&](const DisplaySettingsState&) { ++emitted; });

            mode = nextMode(holder.state().settings.seriesSumCornerPaneMode);
            holder.add(SetSeriesSumCornerPaneMode{mode});
            settle(holder);
            QCOMPARE(emitted, 1);
            QCOMPARE(holder.state().settings.seriesSumCornerPaneMode, mode);
            QCOMPARE(store.load().seriesSumCornerPaneMode, mode);
        }
        QCOMPARE(mode, start);
        PreferencesStore preferences(fixture.path());
        QCOMPARE(DisplaySettingsStore(preferences, {}).load().seriesSumCornerPaneMode, start);
    }

    void unreadableRecordGivesDefaultsAndIsReplaced_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("not JSON") << QByteArray("[General]\ntargetDisplaySettings=\"{oops\"\n");
        QTest::newRow("not an object") << QByteArray("[General]\ntargetDisplaySettings=\"[]\"\n");
        QTest::newRow("unknown value") << QByteArray(
            "[General]\ntargetDisplaySettings=\"{\\\"shotDisplayMode\\\": \\\"all\\\"}\"\n");
        // What a hand-edited store can hold: none of it may stop the program.
        const auto record = [](const QByteArray& json) {
            QByteArray quoted = json;
            // Backslashes have to be doubled before quotes are escaped; the other way round, the
            // backslash put before each quote would be doubled too and the quote would end the ini
            // value early. For example {"a" becomes {\"a\".
            quoted.replace('\\', "\\\\").replace('"', "\\\"");
            return "[General]\ntargetDisplaySettings=\"" + quoted + "\"\n";
        };
        QTest::newRow("1e999") << record(R"({"shotDisplayMode":1e999})");
        QTest::newRow("-1e999") << record(R"({"scoreCornerPaneMode":-1e999})");
        QTest::newRow("100 000 levels") << record(
            "{\"shotDisplayMode\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
        QTest::newRow("100 000 open brackets") << record(QByteArray(100000, '['));
        QTest::newRow("a number member") << record(R"({"seriesSumCornerPaneMode":2})");
        QTest::newRow("a list member") << record(R"({"matchSumCornerPaneMode":["matchInteger"]})");
        // The bytes FF and FE never occur in UTF-8. The escape \xFE ends there because S is not a
        // hexadecimal digit; a letter from A to F after it would be swallowed.
        QTest::newRow("invalid UTF-8") << record("{\"shotDisplayMode\":\"single\xFF\xFEShot\"}");
        QTest::newRow("split by the ini reader") << QByteArray(
            "[General]\ntargetDisplaySettings={\"shotDisplayMode\": \"singleShot\", \"x\": 1}\n");
    }

    void unreadableRecordGivesDefaultsAndIsReplaced() {
        QFETCH(QByteArray, file);
        PreferencesFixture fixture;
        fixture.writeFile(file);
        {
            PreferencesStore preferences(fixture.path());
            DisplaySettingsStore store(preferences, someTargets());
            DisplaySettingsHolder holder(store);
            // An unreadable record gives the full defaults, with no part of it kept: the last row
            // names singleShot and still yields wholeSerie.
            QCOMPARE(holder.state().settings, DisplaySettings{});

            holder.add(SetMatchSumCornerPaneMode{MatchSumCornerPaneMode::matchInteger});
            settle(holder);
        }
        PreferencesStore preferences(fixture.path());
        DisplaySettings expected;
        expected.matchSumCornerPaneMode = MatchSumCornerPaneMode::matchInteger;
        QCOMPARE(decodeDisplaySettings(stored(preferences, PreferenceKeys::targetDisplaySettings)),
                 expected);
    }

    void changeAppliesForTheRunWhenItCannotBeSaved() {
        PreferencesFixture fixture;
        PreferencesStore preferences(fixture.path());
        DisplaySettingsStore store(preferences, someTargets());
        DisplaySettingsHolder holder(store);
        // Comes after the stores are built, so start-up succeeds and just the later write fails.
        fixture.makeUnwritable();
        holder.add(SetScoreCornerPaneMode{ScoreCornerPaneMode::integer});
        settle(holder);
        QCOMPARE(holder.state().settings, with(ScoreCornerPaneMode::integer));
        // load is answered from the preferences cache, which keeps a value whose write failed.
        QCOMPARE(store.load(), with(ScoreCornerPaneMode::integer));
    }
};

QTEST_MAIN(TestDisplaySettings)
#include "test_display_settings.moc"
