/*
 * Checks the preferences store, which answers from a cache in memory and writes to an ini file
 * behind it. setString and remove change the cache at once and return a task that ends when the
 * write has landed or failed. Tests of writing therefore use two stores: the first makes the
 * change inside a block and is destroyed at its end, the second opens the same path and knows only
 * what reached the file. Looking at the first store alone would prove nothing about the file.
 */
#include <qcoro/qcorotask.h>
#include <QtTest>

#include "settings/preference_keys.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"

using namespace tavik;

class TestPreferencesStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshStoreHasNoKeysAndWritesNothing() {
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            QVERIFY(!store.containsKey(PreferenceKeys::theme));
            QVERIFY(!store.containsKey(PreferenceKeys::lastDevice));
        }
        QVERIFY(!fixture.fileExists());
    }

    void valuesRoundTripThroughRestart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << PreferenceKeys::theme << QStringLiteral("light");
        QTest::newRow("json with commas and quotes")
            << PreferenceKeys::targetDisplaySettings
            << QStringLiteral(
                   R"({"shotDisplayMode":"singleShot","scoreCornerPaneMode":"integer"})");
        // Qt's ini format marks typed values with a leading @, as in @Variant(...). Plain text
        // that starts this way has to be escaped on writing, or it would not come back as text.
        QTest::newRow("leading at sign")
            << PreferenceKeys::lastUsedTargetUUID << QStringLiteral("@Variant(abc)");
        // Semicolon, equals sign and quotes have a meaning of their own in an ini file, and the
        // name needs more than Latin-1.
        QTest::newRow("non-latin and spaces")
            << PreferenceKeys::lastDevice
            << QStringLiteral(R"({"name": "Мишень 1", "x": "a;b=c"})");
        QTest::newRow("empty") << PreferenceKeys::currentLocale << QString();
    }

    void valuesRoundTripThroughRestart() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            auto write = store.setString(key, value);
            // The cache answers before the write has landed.
            QCOMPARE(stored(store, key), value);
            QCoro::waitFor(write);
        }
        PreferencesStore restarted(fixture.path());
        QCOMPARE(stored(restarted, key), value);
    }

    void removeTakesTheKeyOutOfCacheAndStore() {
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            QCoro::waitFor(store.setString(PreferenceKeys::lastDevice, QStringLiteral("{}")));
            // A second key, left alone, shows that remove takes out only its own key.
            QCoro::waitFor(store.setString(PreferenceKeys::theme, QStringLiteral("light")));
            auto removal = store.remove(PreferenceKeys::lastDevice);
            QVERIFY(!store.containsKey(PreferenceKeys::lastDevice));
            QCoro::waitFor(removal);
        }
        PreferencesStore restarted(fixture.path());
        QVERIFY(!restarted.containsKey(PreferenceKeys::lastDevice));
        QCOMPARE(stored(restarted, PreferenceKeys::theme), QStringLiteral("light"));
    }

    void writesInFlightTogetherAllLand() {
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            // Waited for, so that the file holds the key and the removal below has something to
            // take out.
            QCoro::waitFor(store.setString(PreferenceKeys::lastDevice, QStringLiteral("old")));

            auto theme = store.setString(PreferenceKeys::theme, QStringLiteral("light"));
            auto locale = store.setString(PreferenceKeys::currentLocale, QStringLiteral("ru"));
            auto removal = store.remove(PreferenceKeys::lastDevice);
            auto target =
                store.setString(PreferenceKeys::lastUsedTargetUUID, QStringLiteral("t-1"));
            // No wait has come between the calls and this check, so the tasks show as unfinished:
            // setString returns before its write has landed.
            QVERIFY(!theme.isReady());
            QVERIFY(!locale.isReady());
            // Completion in the opposite order to the start changes nothing.
            QCoro::waitFor(target);
            QCoro::waitFor(removal);
            QCoro::waitFor(locale);
            QCoro::waitFor(theme);
        }
        PreferencesStore restarted(fixture.path());
        QCOMPARE(stored(restarted, PreferenceKeys::theme), QStringLiteral("light"));
        QCOMPARE(stored(restarted, PreferenceKeys::currentLocale), QStringLiteral("ru"));
        QCOMPARE(stored(restarted, PreferenceKeys::lastUsedTargetUUID), QStringLiteral("t-1"));
        // The removal was started between other writes; none of them may bring the value old back.
        QVERIFY(!restarted.containsKey(PreferenceKeys::lastDevice));
    }

    void writeStartedJustBeforeShutdownStillLands() {
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            // The task is never waited for. At the end of the block it is destroyed first and the
            // store after it, so dropping the task must not cancel the write and the store's
            // destructor has to let it finish.
            auto write = store.setString(PreferenceKeys::theme, QStringLiteral("light"));
            Q_UNUSED(write);
        }
        PreferencesStore restarted(fixture.path());
        QCOMPARE(stored(restarted, PreferenceKeys::theme), QStringLiteral("light"));
    }

    void handEditedFileIsRead() {
        PreferencesFixture fixture;
        fixture.writeFile(
            "; edited by hand\n"
            "[General]\n"
            "theme = light\n"
            "lastDevice=\"{\\\"name\\\": \\\"a, b\\\"}\"\n"
            "targetDisplaySettings={\"scoreCornerPaneMode\": \"integer\", \"x\": null}\n");
        PreferencesStore store(fixture.path());
        QCOMPARE(stored(store, PreferenceKeys::theme), QStringLiteral("light"));
        QCOMPARE(stored(store, PreferenceKeys::lastDevice), QStringLiteral(R"({"name": "a, b"})"));
        // Unquoted commas make the ini reader return a list, which is no stored text.
        QVERIFY(!store.containsKey(PreferenceKeys::targetDisplaySettings));
    }

    void failedWriteKeepsCachedValueAndTellsTheCaller() {
        PreferencesFixture fixture;
        {
            PreferencesStore store(fixture.path());
            QCoro::waitFor(store.setString(PreferenceKeys::theme, QStringLiteral("light")));

            fixture.makeUnwritable();
            auto failing = store.setString(PreferenceKeys::currentLocale, QStringLiteral("ru"));
            // The task is moved into the check, so failing must not be used after this line.
            QVERIFY(failsWith<PreferencesWriteFailure>(std::move(failing)));
            QCOMPARE(stored(store, PreferenceKeys::currentLocale), QStringLiteral("ru"));

            // Once the store can be written again, later writes land; the failed ones do not.
            fixture.makeWritableAgain();
            QCoro::waitFor(
                store.setString(PreferenceKeys::lastUsedTargetUUID, QStringLiteral("t")));
        }
        PreferencesStore restarted(fixture.path());
        QCOMPARE(stored(restarted, PreferenceKeys::lastUsedTargetUUID), QStringLiteral("t"));
        // The value ru was still in the first store's cache when the later write went through, so
        // a write must not take cached values of other keys along.
        QVERIFY(!restarted.containsKey(PreferenceKeys::currentLocale));
    }

    void unreadableStoreFailsCreation() {
        PreferencesFixture fixture;
        // A folder cannot be read as a file whatever the user's rights, so the test works for an
        // administrator too, whom file permissions might not stop.
        QVERIFY(QDir().mkpath(fixture.path()));  // a folder where the file belongs
        QVERIFY_THROWS_EXCEPTION(PreferencesReadFailure, PreferencesStore(fixture.path()));
    }
};

QTEST_MAIN(TestPreferencesStore)
#include "test_preferences_store.moc"
