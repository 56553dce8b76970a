/*
 * Runs the program's start-up without a window and inspects the ServiceRegistry it fills. A test
 * takes its options from isolated(), which puts the preferences into a temporary folder, and may
 * store a value there before startUp() reads it. After waiting for startUp() it checks which
 * services are registered and in what order, which holders are still unbuilt, and what was
 * restored. The provide functions are tested as the step that builds the holders and sends their
 * first events. Other tests cover a catalogue that fails to load and the log lines written on the
 * way.
 */
#include <qcoro/qcorotask.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.h"
#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "discovery/search_socket_set.h"
#include "protocol/access_level.h"
#include "results/journal_service.h"
#include "results/recorded_sessions.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "settings/display_settings_holder.h"
#include "settings/display_settings_store.h"
#include "settings/locale_store.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "settings/settings_holder.h"
#include "settings/theme_store.h"
#include "targets/catalogue.h"
#include "transport/log_capture.h"
#include "ui/holder_providers.h"

using namespace tavik;

namespace {

// Start-up whose discovery has no interface at all: nothing leaves this process.
StartupOptions isolated(const QTemporaryDir& dir) {
    // Only names the file and does not create it, which the check that a first start writes
    // nothing relies on. The temporary folder must outlive the start-up.
    return quietStartupOptions(dir.filePath(QStringLiteral("prefs.ini")));
}

// Writes a preferences file as an earlier run would have left it.
void storePreference(const QString& file, const QString& key, const QString& value) {
    // The store is destroyed on return and the write is waited for, so start-up later opens the
    // same file with the value in it.
    PreferencesStore store(file);
    QCoro::waitFor(store.setString(key, value));
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers a first start with no preferences file. The checks on unbuilt holders come before the
    // first get() of those holders, because get() builds them.
    void registersServicesInOrder() {
        QTemporaryDir dir;
        ServiceRegistry registry;
        const StartupOptions options = isolated(dir);
        QCoro::waitFor(startUp(registry, options));

        QVERIFY(registry.isRegistered<PreferencesStore>());
        QVERIFY(registry.isRegistered<AppDiagnostics>());
        QCOMPARE(registry.get<AppDiagnostics>().versionText(), QStringLiteral("26.3.0"));
        // First start: dark theme, the shipped catalogue with the air rifle first.
        QCOMPARE(registry.get<SettingsHolder>().state().theme.type, TavikThemeType::dark);
        const auto& targets = registry.get<TargetCatalogue>().targets();
        QVERIFY(targets.size() >= 7);
        QVERIFY(targets.front()->name.contains(QStringLiteral("Air Rifle"), Qt::CaseInsensitive));

        // Every role at its place; the platform layer comes before them all.
        const std::vector<std::type_index> expected{typeid(PreferencesStore),
                                                    typeid(AppDiagnostics),
                                                    typeid(DiscoveryAggregator),
                                                    typeid(SearchNetworks),
                                                    typeid(ThemeStore),
                                                    typeid(LocaleStore),
                                                    typeid(SettingsHolder),
                                                    typeid(DeviceManager),
                                                    typeid(TargetCatalogue),
                                                    typeid(DisplaySettingsStore),
                                                    typeid(DisplaySettingsHolder),
                                                    typeid(SessionController),
                                                    typeid(JournalService),
                                                    typeid(RecordedSessions),
                                                    typeid(SessionHolder),
                                                    typeid(DeviceConnectionHolder),
                                                    typeid(DeviceListHolder),
                                                    typeid(LiveViewServers)};
        const auto& order = registry.order();
        // The first entry, the platform layer, is left out of the comparison. The 18 listed types
        // must then match in number as well as in order, so a new service has to be added to the
        // list at its place.
        QCOMPARE(std::vector<std::type_index>(order.begin() + 1, order.end()), expected);

        // No device and no session on a first start; the lazy holders wait for a screen.
        QCOMPARE(registry.get<DeviceManager>().currentInfo().value(), std::nullopt);
        // Without a stored device there is nothing to look for, so discovery must stay off.
        QVERIFY(!registry.get<DiscoveryAggregator>().isRunning());
        QVERIFY(!registry.get<SessionController>().state());
        // Registered but not built: asking isBuilt() does not create a holder.
        for (const bool built :
             {registry.isBuilt<DisplaySettingsHolder>(), registry.isBuilt<SessionHolder>(),
              registry.isBuilt<DeviceConnectionHolder>(), registry.isBuilt<DeviceListHolder>()}) {
            QVERIFY(!built);
        }
        // This first request builds the holder, as the next line confirms. Its state must then
        // offer as many targets as the catalogue.
        const auto& display = registry.get<DisplaySettingsHolder>();
        QVERIFY(registry.isBuilt<DisplaySettingsHolder>());
        QCOMPARE(display.state().targets->size(), targets.size());
        QVERIFY(describeServices(registry).contains(QStringLiteral("device: none")));

        // Nothing was written on a first start.
        QVERIFY(!QFile::exists(options.preferencesFile));
    }

    // The first request for a holder sends its start events: the session holder gets the
    // restored session, the connection holder follows the device manager.
    void providersStartTheHoldersOnce() {
        QTemporaryDir dir;
        ServiceRegistry registry;
        QCoro::waitFor(startUp(registry, isolated(dir)));

        SessionHolder& session = provideSessionHolder(registry);
        // The start events are handled in the event loop, so the state can be read only once the
        // holder is idle.
        QTRY_VERIFY(session.isIdle());
        QVERIFY(session.state().hasSession());
        const auto& targets = registry.get<TargetCatalogue>().targets();
        // With nothing stored the session falls back to the first target of the catalogue, and the
        // next check shows that this choice is written to the preferences. startUp() alone writes
        // nothing.
        QCOMPARE(session.state().session->session.target, targets.front());
        QCOMPARE(registry.get<PreferencesStore>().getString(PreferenceKeys::lastUsedTargetUUID),
                 std::optional<QString>(targets.front()->uuid));
        // A second request sends nothing more.
        QCOMPARE(&provideSessionHolder(registry), &session);
        QVERIFY(session.isIdle());

        DeviceConnectionHolder& connection = provideDeviceConnectionHolder(registry);
        QTRY_VERIFY(connection.isIdle());
        QVERIFY(std::holds_alternative<NoDevice>(connection.state()));
        // Asking for the list holder does not start a search by itself.
        QVERIFY(
            std::holds_alternative<DeviceSearchStopped>(provideDeviceListHolder(registry).state()));
    }

    void storedLastDevice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("restored");
        // Turned into text by deviceInfoToJsonText(), so the good row keeps to the format the
        // program itself writes. The serial number returns in storedLastDevice() as the device
        // name TAVIK_0011AABBCCDDEEFF.
        IpDeviceInfo target;
        target.vendor = 0x1224;
        target.product = kProductEt;
        target.serialNumber = QStringLiteral("0011AABBCCDDEEFF");
        target.host = QHostAddress(QHostAddress::LocalHost);
        target.clientIpAddr = target.host;
        target.port = 1470;
        QTest::newRow("a target") << deviceInfoToJsonText(target) << true;
        QTest::newRow("not JSON") << QStringLiteral("{{{") << false;
        // Valid JSON, unlike the row above, but without the other fields of a device. Both kinds
        // must be dropped without stopping start-up.
        QTest::newRow("not a record") << QStringLiteral("{\"type\": \"et\"}") << false;
    }

    // A stored device becomes current and is looked for; a stored text that is no usable
    // record leaves start-up without a device.
    void storedLastDevice() {
        QFETCH(QString, stored);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        const StartupOptions options = isolated(dir);
        // Must come before startUp(), which reads the stored device while it runs.
        storePreference(options.preferencesFile, PreferenceKeys::lastDevice, stored);
        ServiceRegistry registry;
        QCoro::waitFor(startUp(registry, options));
        auto& devices = registry.get<DeviceManager>();
        QCOMPARE(devices.currentInfo().value().has_value(), restored);
        QCOMPARE(devices.isLookingUp(), restored);
        QCOMPARE(registry.get<DiscoveryAggregator>().isRunning(), restored);
        // Disconnected in each row: a restored device is current and being looked up, but not
        // connected yet.
        QCOMPARE(devices.status().value(), DeviceStatus::disconnected);
        if (restored) {
            QVERIFY(describeServices(registry).contains(
                QStringLiteral("device: TAVIK_0011AABBCCDDEEFF, DeviceStatus.disconnected, "
                               "looking it up")));
        }
    }

    void aCatalogueThatDoesNotLoadStopsStartUp() {
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("targets.json"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Well-formed JSON with an unknown version, so the failure comes from the version check
        // and not from the parser.
        file.write(R"({"version": 2, "targets": []})");
        // Closed here so that the text is on disk before start-up reads the file.
        file.close();

        ServiceRegistry registry;
        StartupOptions options = isolated(dir);
        options.cataloguePath = bad;
        // waitFor does not pass a failure on: catch it inside the awaited task.
        auto attempt = [](ServiceRegistry& r, StartupOptions o) -> QCoro::Task<QString> {
            // The lambda captures nothing and copies the options into the coroutine, so the task
            // does not depend on the lambda object. The registry is a reference and lives in the
            // test until the wait is over.
            try {
                co_await startUp(r, o);
            } catch (const Failure& failure) {
                co_return failure.text();
            }
            // An empty text means that start-up went through, which the comparison below reports
            // as a failure.
            co_return QString();
        };
        const QString message = QCoro::waitFor(attempt(registry, options));
        QCOMPARE(message, QStringLiteral("Unknown targets.json version: 2"));
        // The failed catalogue must not be left in the registry.
        QVERIFY(!registry.isRegistered<TargetCatalogue>());
    }
    void theDevelopmentKeyIsNamedOnceAndNeverShown() {
        QTemporaryDir dir;
        ServiceRegistry registry;
        // Must exist before startUp() runs, or the lines logged during it would be missed.
        test::LogCapture capture;
        QCoro::waitFor(startUp(registry, isolated(dir)));

        const QString warning = QStringLiteral(
            "This build uses the development access-level key: real targets will refuse it");
        // count() matches whole lines only. The warning must appear exactly once in a build with
        // the development key and not at all in another.
        QCOMPARE(test::LogCapture::lines().count(warning), buildUsesDevelopmentKey() ? 1 : 0);
        // No word of the key, in any case, appears in any line.
        for (const quint32 word : buildAccessLevelKey().words) {
            // Lower-case hex without leading zeros: a word of 0x12AB34 gives "12ab34", whose six
            // digits are enough to be searched for, while 0xABC gives "abc" and is skipped below.
            const QString hex = QString::number(word, 16);
            if (hex.size() < 6) {
                continue;  // too short to tell from other text
            }
            for (const QString& line : test::LogCapture::lines()) {
                // Ignores case, so a word logged in capitals is found too. The message names the
                // line that contains it.
                QVERIFY2(!line.contains(hex, Qt::CaseInsensitive), qPrintable(line));
            }
        }
    }
};

// No window is opened here, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
