// The device manager on loopback: restore and look-up over a hand-set discovery list,
// connecting, replacing and disconnecting devices against the simulators, the close limit,
// the forwarding streams and the backlight blink.

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <memory>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "devices/blink_connection.h"
#include "devices/device_fixtures.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "settings/preference_keys.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "simulator/lane_server.h"
#include "simulator/target_simulator.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"

using namespace tavik;
using test::StatusRecorder;

namespace {

using S = DeviceStatus;

QString resultOf(QCoro::Task<void> task) {
    try {
        test::runTask(task);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("ok");
}

QString textOf(const TavikDeviceInfo& info) {
    return deviceInfoToJsonText(info);
}

// A loopback port that nothing listens on: connections to it are refused.
quint16 refusingPort() {
    QTcpServer probe;
    return probe.listen(test::kLoopback) ? probe.serverPort() : 0;
}

ServerDeviceInfo serverAt(const SecondaryEtDeviceInfo& lane, quint16 port) {
    return ServerDeviceInfo{lane.name, Endpoint{test::kLoopback, port}};
}

// A manager over one hand-set discovery source, isolated preferences and diagnostics.
struct Rig {
    Rig()
        : store(std::make_unique<PreferencesStore>(prefs.path())),
          discovery(std::vector<DiscoverySource*>{&source}, makeBlinkDeviceFactory(&diagnostics)),
          manager(*store, discovery, &diagnostics) {}

    void storeLastDevice(const QString& text) {
        test::runTask(store->setString(PreferenceKeys::lastDevice, text));
    }
    [[nodiscard]] QString lastDevice() const {
        return store->getString(PreferenceKeys::lastDevice).value_or(QStringLiteral("<absent>"));
    }

    PreferencesFixture prefs;
    std::unique_ptr<PreferencesStore> store;
    test::FakeSource source;
    AppDiagnostics diagnostics{QStringLiteral("26.3.0"), QStringLiteral("b")};
    DiscoveryAggregator discovery;
    DeviceManager manager;
};

struct Target {
    explicit Target(const QString& serial = QStringLiteral("0011AABBCCDDEEFF"))
        : simulator(sim::TargetSimulatorConfig{}) {
        simulator.start();
        record = test::targetRecord(simulator.tcpPort(), simulator.udpPort(), serial);
    }
    [[nodiscard]] IpDeviceInfo withBusy(std::optional<bool> busy) const {
        IpDeviceInfo listed = record;
        listed.busy = busy;
        return listed;
    }
    sim::TargetSimulator simulator;
    IpDeviceInfo record;
};

}  // namespace

class TestDeviceManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A stored target that is not on the network: nothing is tried until the search lists
    // it, and a busy (or silent about being busy) target is never taken over.
    void restoreWaitsForTheTargetToBeListedFree() {
        test::LogCapture logs;
        Rig rig;
        Target target;
        rig.storeLastDevice(textOf(target.record));
        rig.manager.restoreLastDevice();
        QCOMPARE(rig.manager.currentInfo().value(), std::optional<TavikDeviceInfo>(target.record));
        QVERIFY(rig.manager.isLookingUp());
        QVERIFY(rig.source.observed());
        QVERIFY(logs.has(QStringLiteral("Looking up for TAVIK_0011AABBCCDDEEFF")));

        // A decision to connect would end the look-up at once, before any socket opens.
        rig.source.publish({target.withBusy(true)});
        QTRY_COMPARE(logs.countStartingWith(QStringLiteral("Waiting while busy: ")), 1);
        QVERIFY(rig.manager.isLookingUp());
        rig.source.publish({target.withBusy(std::nullopt)});
        QTRY_COMPARE(logs.countStartingWith(QStringLiteral("Waiting while busy: ")), 2);
        QVERIFY(rig.manager.isLookingUp());
        QCOMPARE(target.simulator.tcpClientCount(), 0);
        QCOMPARE(rig.manager.status().value(), S::disconnected);

        IpDeviceInfo listed = target.withBusy(false);
        listed.wifiMode = 2;  // the entry found is what gets stored
        rig.source.publish({ServerDeviceInfo{QStringLiteral("Other"), {}}, listed});
        QTRY_COMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(target.simulator.accessGranted(), 1);
        QVERIFY(!rig.manager.isLookingUp());
        QCOMPARE(rig.lastDevice(), textOf(listed));
    }

    void unusableStoredRecordIsIgnored_data() {
        QTest::addColumn<QString>("stored");
        IpDeviceInfo vqw = test::targetRecord(1470);
        vqw.product = kProductVqw;
        QTest::newRow("not JSON") << QStringLiteral("{\"type\": ");
        QTest::newRow("unknown type") << QStringLiteral("{\"type\": \"xyz\"}");
        QTest::newRow("vqw") << QStringLiteral("{\"type\": \"vqw\"}");
        QTest::newRow("vqw product")
            << textOf(vqw).replace(QStringLiteral("\"vqw\""), QStringLiteral("\"et\""));
    }

    void unusableStoredRecordIsIgnored() {
        QFETCH(QString, stored);
        Rig rig;
        rig.storeLastDevice(stored);
        rig.manager.restoreLastDevice();
        QCOMPARE(rig.manager.currentInfo().value(), std::nullopt);
        QVERIFY(!rig.manager.currentDevice());
        QVERIFY(!rig.manager.isLookingUp());
        QCOMPARE(rig.lastDevice(), stored);
    }

    // The server is listed under the lane's name: the manager connects to the stored lane.
    void storedLaneReconnectsThroughItsServer() {
        sim::LaneServerSimulator server(
            {sim::SimLane{3, {sim::SimLaneDevice{QStringLiteral("T3")}}}});
        QVERIFY(server.listen(test::kLoopback));
        const SecondaryEtDeviceInfo lane = test::laneRecord(server.serverPort(), 3);
        Rig rig;
        rig.storeLastDevice(textOf(lane));
        rig.manager.restoreLastDevice();
        rig.source.publish(
            {ServerDeviceInfo{lane.name, Endpoint{test::kLoopback, server.serverPort()}}});
        QTRY_COMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(rig.manager.currentInfo().value(), std::optional<TavikDeviceInfo>(lane));
        QCOMPARE(server.registeredCount(3), 1);
        QCOMPARE(rig.lastDevice(), textOf(lane));
    }

    // The server of a stored lane is listed at another endpoint, as after a restart on a port
    // assigned at its start: the lane is connected there, and its record replaces the stored
    // one once the lane is registered; an endpoint that refuses replaces nothing. Whatever
    // took the stored port meanwhile is never knocked at.
    void storedLaneFollowsItsServerToAnotherEndpoint() {
        QTcpServer stale;
        QVERIFY(stale.listen(test::kLoopback));
        int knocks = 0;
        QObject::connect(&stale, &QTcpServer::newConnection, [&knocks] { ++knocks; });
        sim::LaneServerSimulator server(
            {sim::SimLane{3, {sim::SimLaneDevice{QStringLiteral("T3")}}}});
        QVERIFY(server.listen(test::kLoopback));
        const quint16 refusing = refusingPort();
        QVERIFY(refusing != 0);
        const SecondaryEtDeviceInfo stored = test::laneRecord(stale.serverPort(), 3);
        Rig rig;
        rig.storeLastDevice(textOf(stored));
        rig.manager.restoreLastDevice();

        // Two refusals there: the second attempt is a retry of that endpoint, no longer news.
        rig.source.publish({serverAt(stored, refusing)});
        QTRY_VERIFY(rig.manager.retryDelay() >= 2 * DeviceManager::kFirstRetryDelay);
        QCOMPARE(rig.manager.currentInfo().value(),
                 std::optional<TavikDeviceInfo>(test::laneRecord(refusing, 3)));
        QCOMPARE(rig.lastDevice(), textOf(stored));

        rig.source.publish({serverAt(stored, server.serverPort())});
        QTRY_COMPARE(rig.manager.status().value(), S::ready);
        const SecondaryEtDeviceInfo moved = test::laneRecord(server.serverPort(), 3);
        QCOMPARE(rig.manager.currentInfo().value(), std::optional<TavikDeviceInfo>(moved));
        QTRY_COMPARE(rig.lastDevice(), textOf(moved));
        QCOMPARE(server.registeredCount(3), 1);
        QCOMPARE(knocks, 0);
    }

    // After a refusal the look-up waits before it tries the same endpoint again; the server
    // listed at another endpoint is tried at once.
    void serverListedElsewhereIsTriedWithoutWaiting() {
        test::LogCapture logs;
        sim::LaneServerSimulator server(
            {sim::SimLane{3, {sim::SimLaneDevice{QStringLiteral("T3")}}}});
        QVERIFY(server.listen(test::kLoopback));
        const SecondaryEtDeviceInfo lane = test::laneRecord(refusingPort(), 3);
        Rig rig;
        rig.source.publish({serverAt(lane, lane.endpoint.port)});
        QVERIFY(resultOf(rig.manager.connectToDevice(lane)) != QStringLiteral("ok"));
        // Each list reaches the look-up on the next turn of the event loop; no timer runs
        // between these steps, so the back-off cannot end in between.
        QCoreApplication::sendPostedEvents(&rig.manager, QEvent::MetaCall);
        QVERIFY(rig.manager.isLookingUp());
        QCOMPARE(logs.countStartingWith(QStringLiteral("Retrying ")), 1);
        rig.source.publish(
            {ServerDeviceInfo{QStringLiteral("Other"), {}}, serverAt(lane, lane.endpoint.port)});
        QCoreApplication::sendPostedEvents(&rig.manager, QEvent::MetaCall);
        QVERIFY(rig.manager.isLookingUp());

        rig.source.publish({serverAt(lane, server.serverPort())});
        QCoreApplication::sendPostedEvents(&rig.manager, QEvent::MetaCall);
        QVERIFY(!rig.manager.isLookingUp());
        QTRY_COMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(logs.countStartingWith(QStringLiteral("Retrying ")), 1);
        QTRY_COMPARE(rig.lastDevice(), textOf(test::laneRecord(server.serverPort(), 3)));
    }

    void lanServerRecordIsRefusedBeforeAnythingChanges() {
        Rig rig;
        const ServerDeviceInfo server{QStringLiteral("Range"), Endpoint{test::kLoopback, 4000}};
        QCOMPARE(resultOf(rig.manager.connectToDevice(server)),
                 QStringLiteral("I can connectToDevice only to TavikVqIpDeviceInfo"));
        QCOMPARE(rig.manager.currentInfo().value(), std::nullopt);
        QCOMPARE(rig.lastDevice(), QStringLiteral("<absent>"));
    }

    // The old device closes its protocol and disconnects before the new record is stored.
    void connectingToASecondDeviceReplacesTheFirst() {
        test::LogCapture logs;
        Rig rig;
        Target first;
        Target second(QStringLiteral("2222333344445555"));
        QCOMPARE(resultOf(rig.manager.connectToDevice(first.record)), QStringLiteral("ok"));
        QCOMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(rig.lastDevice(), textOf(first.record));

        // The stored record is removed while the first device closes.
        QStringList storedWhileClosing;
        auto watching =
            first.simulator.connect(&first.simulator, &sim::TargetSimulator::requestReceived,
                                    [&] { storedWhileClosing << rig.lastDevice(); });
        logs.clear();
        QCOMPARE(resultOf(rig.manager.connectToDevice(second.record)), QStringLiteral("ok"));
        QObject::disconnect(watching);
        QCOMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(storedWhileClosing, QStringList{QStringLiteral("<absent>")});
        QCOMPARE(rig.lastDevice(), textOf(second.record));
        QCOMPARE(first.simulator.requests().last().block.code, quint8(0x81));
        QTRY_COMPARE(first.simulator.tcpClientCount(), 0);

        QStringList order;
        for (const QString& line : logs.lines()) {
            if (line.startsWith(QStringLiteral("Connecting to device ")) ||
                line.startsWith(QStringLiteral("Already connected to ")) ||
                line.startsWith(QStringLiteral("Closing device ")) ||
                line.startsWith(QStringLiteral("Disconnecting device "))) {
                order << line;
            }
        }
        QCOMPARE(order, (QStringList{"Connecting to device TAVIK_2222333344445555",
                                     "Already connected to TAVIK_0011AABBCCDDEEFF, disconnecting..",
                                     "Closing device TAVIK_0011AABBCCDDEEFF",
                                     "Disconnecting device TAVIK_0011AABBCCDDEEFF"}));
    }

    // A lost target comes back by itself as soon as the list shows it free; the shot
    // listener stays the same across the reconnection.
    void lostDeviceIsConnectedAgainWhenListedFree() {
        test::LogCapture logs;
        Rig rig;
        Target target;
        QList<AnyShotEvent> shots;
        auto listening =
            rig.manager.shotEvents().listen([&](const AnyShotEvent& shot) { shots.append(shot); });
        StatusRecorder statuses(rig.manager.status());
        rig.source.publish({target.withBusy(false)});
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        target.simulator.sendShot(EtShot{1, 1.0, 2.0});
        QTRY_COMPARE(shots.size(), 1);

        target.simulator.dropTcpClients();
        QTRY_COMPARE(target.simulator.accessGranted(), 2);
        QTRY_COMPARE(rig.manager.status().value(), S::ready);
        QVERIFY(statuses.seen().contains(S::disconnected));
        QVERIFY(logs.has(QStringLiteral(
            "TAVIK_0011AABBCCDDEEFF device.statusStream value DeviceStatus.disconnected")));
        target.simulator.sendShot(EtShot{2, 3.0, 4.0});
        QTRY_COMPARE(shots.size(), 2);
        QCOMPARE(std::get<ShotEvent>(shots.last()), (ShotEvent{3.0, 4.0, 2}));
    }

    // After the user disconnects, the look-up that the disconnected status starts finds no
    // record and stops, even while the device is listed free.
    void userDisconnectForgetsAndNothingReconnects() {
        Rig rig;
        Target target;
        rig.source.publish({target.withBusy(false)});
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        QCOMPARE(resultOf(rig.manager.disconnect()), QStringLiteral("ok"));
        QCOMPARE(rig.lastDevice(), QStringLiteral("<absent>"));
        QCOMPARE(rig.manager.currentInfo().value(), std::nullopt);
        QCOMPARE(rig.manager.status().value(), S::disconnected);
        // Only the look-up connects by itself; with it gone and the discovery stopped, nothing
        // is left that could.
        QVERIFY(!rig.manager.isLookingUp());
        QTRY_VERIFY(!rig.source.observed());
        QCOMPARE(target.simulator.accessGranted(), 1);
        QTRY_COMPARE(target.simulator.tcpClientCount(), 0);
    }

    // Disconnecting while the manager still waits for a restored device ends the look-up
    // and with it the discovery.
    void disconnectWhileWaitingEndsTheLookUp() {
        Rig rig;
        Target target;
        rig.storeLastDevice(textOf(target.record));
        rig.manager.restoreLastDevice();
        QVERIFY(rig.manager.isLookingUp());
        // Deliver the current list to the look-up.
        QCoreApplication::sendPostedEvents(&rig.manager, QEvent::MetaCall);
        QCOMPARE(resultOf(rig.manager.disconnect()), QStringLiteral("ok"));
        QVERIFY(!rig.manager.isLookingUp());
        QVERIFY(!rig.source.observed());
        QCOMPARE(rig.manager.currentInfo().value(), std::nullopt);
        QCOMPARE(rig.lastDevice(), QStringLiteral("<absent>"));
    }

    // A target that never answers the close request: the manager gives up after 2 s and
    // closes the transport anyway.
    void closeThatHangsIsGivenUpAtTheLimit() {
        test::LogCapture logs;
        Rig rig;
        Target target;
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        target.simulator.setFault(sim::Fault{sim::Fault::Kind::silent, 0, quint8(0x81)});
        const std::weak_ptr<TavikDevice> device = rig.manager.currentDevice();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(resultOf(rig.manager.disconnect()), QStringLiteral("ok"));
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        // The close request given up on ends with the connection: nothing holds the device.
        QVERIFY(device.expired());
        QVERIFY(logs.has(QStringLiteral(
            "Closing TAVIK_0011AABBCCDDEEFF failed after it was given up: TransportNotConnected")));
        QVERIFY(logs.has(QStringLiteral("Disconnecting device TAVIK_0011AABBCCDDEEFF")));
        QCOMPARE(rig.manager.status().value(), S::disconnected);
        QTRY_COMPARE(target.simulator.tcpClientCount(), 0);
    }

    // A target listed free whose port refuses: one connection per try, the tries ever further
    // apart, the stored record written once; the user's own connect ends the waiting.
    void refusingTargetIsRetriedWithGrowingDelays() {
        test::LogCapture logs;
        Rig rig;
        const IpDeviceInfo refusing = test::targetRecord(refusingPort());
        QVERIFY(refusing.port != 0);
        rig.source.publish({refusing});
        QElapsedTimer clock;
        clock.start();
        QList<qint64> attempts;
        auto watching = rig.manager.status().observe([&](DeviceStatus status) {
            if (status == S::connecting) {
                attempts.append(clock.elapsed());
            }
        });
        QVERIFY(resultOf(rig.manager.connectToDevice(refusing)) != QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(attempts.size(), 4, 10000);
        QTRY_COMPARE(rig.manager.retryDelay(), std::chrono::milliseconds(4000));
        // Lower bounds only: a loaded machine makes the gaps longer, never shorter (coarse
        // timers may fire up to 5 % early).
        const QList<qint64> least{475, 950, 1900};
        for (qsizetype i = 0; i < least.size(); ++i) {
            const qint64 gap = attempts[i + 1] - attempts[i];
            QVERIFY2(gap >= least[i], qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
        }
        QCOMPARE(logs.countStartingWith(QStringLiteral("Connecting to device ")), attempts.size());
        QCOMPARE(logs.countStartingWith(QStringLiteral("Remembering ")), 1);
        QCOMPARE(rig.lastDevice(), textOf(refusing));

        Target target(QStringLiteral("2222333344445555"));
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        QCOMPARE(rig.manager.status().value(), S::ready);
        QVERIFY(!rig.manager.isLookingUp());
        QCOMPARE(rig.manager.retryDelay(), std::chrono::milliseconds(0));
    }

    // A store that cannot be written only loses the remembered record.
    void unwritablePreferencesDoNotStopTheDevice() {
        test::LogCapture logs;
        Rig rig;
        Target target;
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        rig.prefs.makeUnwritable();
        QCOMPARE(resultOf(rig.manager.disconnect()), QStringLiteral("ok"));
        QCOMPARE(rig.manager.status().value(), S::disconnected);
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        QCOMPARE(rig.manager.status().value(), S::ready);
        QCOMPARE(logs.countStartingWith(QStringLiteral("The device is not remembered: ")), 1);
    }

    // Shots of the current device reach the stream only while it has a listener.
    void shotsWithoutListenerAreDropped() {
        Rig rig;
        Target target;
        QCOMPARE(resultOf(rig.manager.connectToDevice(target.record)), QStringLiteral("ok"));
        const qsizetype captured = rig.diagnostics.capturedBytes().size();
        target.simulator.sendShot(EtShot{1, 1.0, 1.0});
        // The controller has taken the shot once its bytes are captured.
        QTRY_VERIFY(rig.diagnostics.capturedBytes().size() > captured);
        QList<AnyShotEvent> shots;
        auto listening =
            rig.manager.shotEvents().listen([&](const AnyShotEvent& shot) { shots.append(shot); });
        target.simulator.sendShot(EtShot{2, 2.0, 2.0});
        QTRY_COMPARE(shots.size(), 1);
        QCOMPARE(std::get<ShotEvent>(shots.front()).time, 2);
    }

    void laneControlEventsAreForwarded() {
        sim::LaneServerSimulator server(
            {sim::SimLane{3, {sim::SimLaneDevice{QStringLiteral("T3")}}}});
        QVERIFY(server.listen(test::kLoopback));
        Rig rig;
        QList<SessionControlEvent> events;
        auto listening = rig.manager.controlEvents().listen(
            [&](const SessionControlEvent& event) { events.append(event); });
        QCOMPARE(resultOf(rig.manager.connectToDevice(test::laneRecord(server.serverPort(), 3))),
                 QStringLiteral("ok"));
        server.sendSetBib(3, 7, QStringLiteral("Ivan"), QStringLiteral("Petrov"));
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.front(),
                 SessionControlEvent::setShooterData(7, QStringLiteral("Petrov Ivan")));
    }

    void blinkBacklight() {
        test::LogCapture logs;
        Rig rig;
        Target target;
        IpDeviceInfo cannot = target.record;
        cannot.canBlink = false;
        QCOMPARE(resultOf(rig.manager.blinkBacklight(cannot)), QStringLiteral("ok"));
        IpDeviceInfo noUdp = target.record;
        noUdp.udpPort.reset();
        QCOMPARE(resultOf(rig.manager.blinkBacklight(noUdp)),
                 QStringLiteral("No valid udp port value"));
        QVERIFY(target.simulator.requests().isEmpty());
        QVERIFY(logs.has(QStringLiteral("blinkBacklight for 0011AABBCCDDEEFF")));

        QCOMPARE(resultOf(rig.manager.blinkBacklight(target.record)), QStringLiteral("ok"));
        const auto connection = rig.discovery.blinkDevices().at(target.record.serialNumber);
        QCOMPARE(resultOf(rig.manager.blinkBacklight(target.record)), QStringLiteral("ok"));
        QCOMPARE(rig.discovery.blinkDevices().at(target.record.serialNumber), connection);
        QCOMPARE(target.simulator.requests().size(), 2);
        for (const auto& request : target.simulator.requests()) {
            QCOMPARE(request.link, sim::Link::udp);
            QCOMPARE(request.block.code, quint8(0x5E));
        }
        // A blink connection never becomes the current device.
        QCOMPARE(rig.manager.currentInfo().value(), std::nullopt);
    }
};

QTEST_MAIN(TestDeviceManager)
#include "test_device_manager.moc"
