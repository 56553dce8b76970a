// The demo's devices as the demo's window finds them: the target through the search and the
// lane server through multicast DNS, both on loopback only, with the program's own start-up;
// and a lane picked in one run of the demo found again by the next.
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startup.h"
#include "demo/demo_devices.h"
#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "devices/device_list_holder.h"
#include "session/session_holder.h"
#include "ui/holder_providers.h"

using namespace tavik;
using namespace tavik::demo;

namespace {

// The demo's options with its recorded sessions in the test's folder, never in the data folder
// of the user who runs the test.
StartupOptions inFolder(StartupOptions options, const QTemporaryDir& dir) {
    options.journalFolder = dir.filePath(QStringLiteral("journal"));
    return options;
}

// Names of this run, so that demos running beside the test are told apart from ours.
DemoConfig configOfThisRun() {
    DemoConfig config;
    const qint64 pid = QCoreApplication::applicationPid();
    config.laneServerName = QStringLiteral("Demo Lane Server %1").arg(pid);
    config.targetSerial = QStringLiteral("00DE30%1").arg(pid, 10, 16, QLatin1Char('0')).toUpper();
    return config;
}

const IpDeviceInfo* findTarget(const DeviceInfoList& list, const QString& serial) {
    for (const TavikDeviceInfo& info : list) {
        const auto* target = std::get_if<IpDeviceInfo>(&info);
        if (target && target->serialNumber == serial) {
            return target;
        }
    }
    return nullptr;
}

const ServerDeviceInfo* findServer(const DeviceInfoList& list, const QString& name) {
    for (const TavikDeviceInfo& info : list) {
        const auto* server = std::get_if<ServerDeviceInfo>(&info);
        if (server && server->name == name) {
            return server;
        }
    }
    return nullptr;
}

}  // namespace

class TestDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The devices the search sheet lists, and the target's shots once it is picked.
    void searchSheetListsTheTargetAndTheLaneServer() {
        const auto loopback = loopbackInterface();
        QVERIFY(loopback.has_value());

        DemoDevices devices(configOfThisRun());
        devices.start();
        QTemporaryDir dir;
        ServiceRegistry registry;
        const StartupOptions options =
            inFolder(devices.startupOptions(dir.filePath(QStringLiteral("prefs.ini"))), dir);
        QCoro::waitFor(startUp(registry, options));

        // What the device search sheet shows: the list holder's devices while it runs.
        DeviceListHolder& list = provideDeviceListHolder(registry);
        list.add(StartDeviceSearch{});
        const DemoConfig& config = devices.config();
        QTRY_VERIFY_WITH_TIMEOUT(findTarget(devicesOf(list.state()), config.targetSerial) &&
                                     findServer(devicesOf(list.state()), config.laneServerName),
                                 20000);

        const DeviceInfoList found = devicesOf(list.state());
        const IpDeviceInfo* target = findTarget(found, config.targetSerial);
        QVERIFY(target);
        QCOMPARE(target->host, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(target->port, int(devices.targetTcpPort()));
        const ServerDeviceInfo* server = findServer(found, config.laneServerName);
        QVERIFY(server);
        QCOMPARE(server->endpoint,
                 (Endpoint{QHostAddress(QHostAddress::LocalHost), devices.laneServerPort()}));

        list.add(StopDeviceSearch{});
        QTRY_VERIFY(list.isIdle());

        // Picked, the target passes the handshake and its shots reach the session.
        SessionHolder& session = provideSessionHolder(registry);
        DeviceConnectionHolder& connection = provideDeviceConnectionHolder(registry);
        connection.add(ConnectDevice{*target});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<DeviceReady>(connection.state()), 10000);
        const auto shotCount = [&session] {
            const auto& state = session.state();
            return state.session ? state.session->session.shots.size() : std::size_t(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shotCount() >= 1, 15000);
        registry.clear();
    }

    // The demo is started twice with the same preferences. In the first run a lane is picked;
    // the second run's lane server listens on another port (the old one is taken meanwhile),
    // and the second run is on that lane by itself, without being knocked at the old port.
    void secondRunIsOnTheLanePickedInTheFirst() {
        QTemporaryDir dir;
        const QString preferences = dir.filePath(QStringLiteral("prefs.ini"));
        const DemoConfig config = configOfThisRun();
        Endpoint first;
        {
            DemoDevices devices(config);
            devices.start();
            ServiceRegistry registry;
            const StartupOptions options = inFolder(devices.startupOptions(preferences), dir);
            QCoro::waitFor(startUp(registry, options));
            DeviceListHolder& list = provideDeviceListHolder(registry);
            list.add(StartDeviceSearch{});
            QTRY_VERIFY_WITH_TIMEOUT(findServer(devicesOf(list.state()), config.laneServerName),
                                     20000);
            first = findServer(devicesOf(list.state()), config.laneServerName)->endpoint;
            list.add(StopDeviceSearch{});
            // What the lane sheet sends for lane 2 of that server.
            DeviceConnectionHolder& connection = provideDeviceConnectionHolder(registry);
            connection.add(ConnectDevice{SecondaryEtDeviceInfo{first, 2, config.laneServerName}});
            QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<DeviceReady>(connection.state()),
                                     10000);
            registry.clear();
        }

        QTcpServer stale;
        QVERIFY(stale.listen(first.address, first.port));
        int knocks = 0;
        QObject::connect(&stale, &QTcpServer::newConnection, [&knocks] { ++knocks; });
        DemoDevices devices(config);
        devices.start();
        ServiceRegistry registry;
        const StartupOptions options = inFolder(devices.startupOptions(preferences), dir);
        QCoro::waitFor(startUp(registry, options));
        DeviceConnectionHolder& connection = provideDeviceConnectionHolder(registry);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<DeviceReady>(connection.state()), 20000);
        const SecondaryEtDeviceInfo lane{
            Endpoint{QHostAddress(QHostAddress::LocalHost), devices.laneServerPort()}, 2,
            config.laneServerName};
        QCOMPARE(std::get<DeviceReady>(connection.state()).info, TavikDeviceInfo(lane));
        QCOMPARE(knocks, 0);
        registry.clear();
    }

    // The demo looks like a range: its target shoots like a club shooter on the air rifle face
    // (most shots 8.5 to 10.9, a few wider), and a lane of its lane server tells its shooter
    // and starts the match after the sighting shots.
    void shootsLikeAClubShooter() {
        DemoConfig config = configOfThisRun();
        config.shotIntervalMs = 20;
        config.shotIntervalSpreadMs = 0;
        config.laneShotIntervalMs = 60;
        DemoDevices devices(config);
        devices.start();
        QTemporaryDir dir;
        ServiceRegistry registry;
        QCoro::waitFor(startUp(
            registry,
            inFolder(devices.startupOptions(dir.filePath(QStringLiteral("prefs.ini"))), dir)));
        SessionHolder& session = provideSessionHolder(registry);
        QTRY_VERIFY(session.state().session.has_value());
        QCOMPARE(session.state().session->session.target->name, QStringLiteral("10 m Air Rifle"));

        DeviceConnectionHolder& connection = provideDeviceConnectionHolder(registry);
        connection.add(ConnectDevice{
            test::targetRecord(devices.targetTcpPort(), std::nullopt, config.targetSerial)});
        const auto shots = [&session] {
            std::vector<double> scores;
            for (const auto& series : session.state().session->session.series) {
                for (const Shot& shot : series.shots) {
                    scores.push_back(shot.score);
                }
            }
            return scores;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shots().size() >= 60, 30000);
        const std::vector<double> scores = shots();
        const auto close = static_cast<std::size_t>(
            std::count_if(scores.begin(), scores.end(), [](double score) { return score >= 8.5; }));
        QVERIFY2(close >= scores.size() * 8 / 10, qPrintable(QString::number(close)));
        QVERIFY2(close < scores.size(), "never a wider shot");

        connection.add(ConnectDevice{SecondaryEtDeviceInfo{
            Endpoint{QHostAddress(QHostAddress::LocalHost), devices.laneServerPort()}, 1,
            config.laneServerName}});
        QTRY_VERIFY_WITH_TIMEOUT(
            session.state().session && session.state().session->session.shooterName ==
                                           std::optional<QString>(QStringLiteral("Berg Anna")),
            10000);
        QCOMPARE(session.state().session->session.shooterNumber,
                 std::optional<std::int64_t>(config.bibBase + 1));
        QTRY_VERIFY_WITH_TIMEOUT(session.state().session->isMatch, 10000);
        // The sighting shots came before the match.
        QVERIFY(!session.state().session->session.series.front().shots.empty());
        registry.clear();
    }

    // The demo's last device and settings never reach the program's own store.
    void preferencesLiveBesideTheProgramsOwn() {
        const QString program = QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                          QStringLiteral("Tavik"), QStringLiteral("Tavik Et"))
                                    .fileName();
        const QString demo = demoPreferencesFile();
        QVERIFY(QFileInfo(demo).fileName() != QFileInfo(program).fileName());
#ifndef Q_OS_WIN
        // Beside it, where a user looks for the program's settings (Windows keeps those in
        // the registry).
        QCOMPARE(QFileInfo(demo).absolutePath(), QFileInfo(program).absolutePath());
#endif
    }
};

QTEST_MAIN(TestDemo)
#include "test_demo.moc"
