// Device objects against the simulated target and lane server on loopback: the factory's
// kinds and failures, every status transition, shots, the lane's events and session records.

#include <QTcpServer>
#include <QtTest>
#include <memory>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "devices/create_device.h"
#include "devices/device_fixtures.h"
#include "devices/et_tavik_device.h"
#include "devices/secondary_et_tavik_device.h"
#include "devices/server_tavik_device.h"
#include "simulator/lane_server.h"
#include "simulator/target_simulator.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"
#include "transport/tcp_transport.h"
#include "transport/udp_transport.h"

using namespace tavik;
using test::StatusRecorder;

namespace {

using S = DeviceStatus;
using Transport = TavikDeviceNetworkTransportType;

// What createDevice made, or the failure's kind and text.
QString outcomeOf(const TavikDeviceInfo& info, Transport type) {
    // Two failure types are turned into text with their own prefix, so a row can tell an
    // unsupported device from a bad argument. Another exception type would leave the function and
    // not pass for an outcome.
    try {
        const TavikDevicePtr device = createDevice(info, type);
        // className() includes the namespace, so mid(7) cuts the seven characters of "tavik::" and
        // leaves, for example, "EtTavikDevice". A device class in another or a nested namespace
        // would need a different cut.
        QString kind = QString::fromLatin1(device->metaObject()->className()).mid(7);
        // The pointer cast gives null for another transport class, so whatever is not a
        // TcpTransport is reported as "udp".
        const char* link = dynamic_cast<TcpTransport*>(&device->transport()) ? "tcp" : "udp";
        QString text = QStringLiteral("%1 %2 %3:%4")
                           .arg(kind, QLatin1String(link), device->transport().host().toString())
                           .arg(device->transport().port());
        // The timeout is appended for target devices alone. An absent timeout is printed as -1,
        // which is how the rows tell "no limit set" over TCP from the 1000 used over UDP.
        if (auto* target = dynamic_cast<EtTavikDevice*>(device.get())) {
            text += QStringLiteral(" timeout %1")
                        .arg(target->etController().requestTimeout().value_or(-1));
        }
        if (auto* lane = dynamic_cast<SecondaryEtTavikDevice*>(device.get())) {
            text += QStringLiteral(" lane %1").arg(lane->lane());
        }
        return text;
    } catch (const NotImplementedFailure& failure) {
        return QStringLiteral("not implemented: ") + failure.text();
    } catch (const ArgumentError& failure) {
        return QStringLiteral("argument: ") + failure.text();
    }
}

// Runs the task and gives its failure text, or "ok".
template <typename T>
QString resultOf(QCoro::Task<T> task) {
    // The task is taken by value, so a task that is already running and held in a variable has to
    // be moved in. A result value is dropped; what counts is whether runTask throws.
    try {
        test::runTask(task);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("ok");
}

// One lane, number 3, which must match the lane number LaneRig puts into its record. With the flag
// true, initialisation ends at ready; with false it ends at connectedNotReady, which leaves room
// for a later event to change it.
std::vector<sim::SimLane> lanesWithTarget(bool connected) {
    return {sim::SimLane{3,
                         {sim::SimLaneDevice{QStringLiteral("T3"), QStringLiteral("RealShot"),
                                             QStringLiteral("ETarget"), connected}}}};
}

// A lane server with lane 3 and a connected lane device, registered and listened to.
struct LaneRig {
    // Construction opens no connection from the device: a test calls connectAndInitialize, or
    // connect and initialize itself when it has to step in between them. The default lane has its
    // target not connected.
    explicit LaneRig(std::vector<sim::SimLane> lanes = lanesWithTarget(false))
        : server(std::move(lanes)) {
        // The server must listen first, because the lane record made on the next line needs the
        // port it was given.
        QVERIFY(server.listen(test::kLoopback));
        device = createDevice(test::laneRecord(server.serverPort(), 3));
        lane = dynamic_cast<SecondaryEtTavikDevice*>(device.get());
        // The recorder begins with the status that holds when it is made. Made before connect, its
        // list starts with disconnected.
        statuses = std::make_unique<StatusRecorder>(device->statusStream());
        // The handler keeps a pointer to this rig, so a rig must stay where it was built and not
        // be copied or moved.
        controls = lane->controlEvents().listen(
            [this](const SessionControlEvent& event) { controlEvents.append(event); });
    }

    // Takes the device through connection and registration, then waits for the server's own count.
    // A failure of either task is thrown on to the caller, so a test that expects one runs the
    // steps itself through resultOf.
    void connectAndInitialize() {
        test::runTask(device->connect());
        test::runTask(device->initialize());
        QTRY_COMPARE(server.registeredCount(3), 1);
    }

    // Member order matters, since destruction runs backwards: the subscription and the recorder go
    // before the list and the device they work with, and the server outlives the device connected
    // to it.
    sim::LaneServerSimulator server;
    TavikDevicePtr device;
    // A typed view of the object that device owns; it is valid as long as device holds that
    // object.
    SecondaryEtTavikDevice* lane = nullptr;
    std::unique_ptr<StatusRecorder> statuses;
    QList<SessionControlEvent> controlEvents;
    Subscription controls;
};

}  // namespace

// QTest columns carry their values by meta-type, so the types used with addColumn and QFETCH are
// declared here. The macro specialises a global template and therefore has to stand outside any
// namespace.
Q_DECLARE_METATYPE(TavikDeviceInfo)
Q_DECLARE_METATYPE(TavikDeviceNetworkTransportType)
Q_DECLARE_METATYPE(DeviceStatus)

class TestDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a record and a wanted transport with the exact text outcomeOf gives. Nothing
    // is connected, so the port numbers need no listener behind them.
    void createDeviceKinds_data() {
        QTest::addColumn<TavikDeviceInfo>("info");
        QTest::addColumn<Transport>("type");
        QTest::addColumn<QString>("outcome");

        // With one argument the record has no UDP port; the second argument sets it. That absence
        // is what the "without udp port" row depends on.
        const IpDeviceInfo noUdp = test::targetRecord(1470);
        const IpDeviceInfo withUdp = test::targetRecord(1470, 1471);
        IpDeviceInfo vqw = noUdp;
        vqw.product = kProductVqw;
        IpDeviceInfo unknownProduct = noUdp;
        unknownProduct.product = 0x1234;
        const ServerDeviceInfo server{QStringLiteral("Range"), Endpoint{test::kLoopback, 4000}};

        // The record is wrapped in TavikDeviceInfo because QTest checks the streamed type against
        // the column's type. The same device kind takes port 1470 over TCP and port 1471 over UDP,
        // where a request timeout is also set.
        QTest::newRow("et over tcp") << TavikDeviceInfo(noUdp) << Transport::tcp
                                     << "EtTavikDevice tcp 127.0.0.1:1470 timeout -1";
        QTest::newRow("et over udp") << TavikDeviceInfo(withUdp) << Transport::udp
                                     << "EtTavikDevice udp 127.0.0.1:1471 timeout 1000";
        QTest::newRow("et over udp without udp port")
            << TavikDeviceInfo(noUdp) << Transport::udp
            << "argument: EtTavikDevice can't be created with udp transport without valid udp "
               "port value";
        QTest::newRow("vqw") << TavikDeviceInfo(vqw) << Transport::tcp
                             << "not implemented: Unsupported device";
        QTest::newRow("unknown product") << TavikDeviceInfo(unknownProduct) << Transport::tcp
                                         << "not implemented: Unsupported device";
        // UDP is asked for, yet the expected text says tcp and no failure: a lane has one endpoint
        // and the requested type does not affect it.
        QTest::newRow("lane ignores udp")
            << TavikDeviceInfo(test::laneRecord(4000, 3)) << Transport::udp
            << "SecondaryEtTavikDevice tcp 127.0.0.1:4000 lane 3";
        QTest::newRow("lane server")
            << TavikDeviceInfo(server) << Transport::tcp << "ServerTavikDevice tcp 127.0.0.1:4000";
    }

    void createDeviceKinds() {
        QFETCH(TavikDeviceInfo, info);
        QFETCH(Transport, type);
        QFETCH(QString, outcome);
        QCOMPARE(outcomeOf(info, type), outcome);
    }

    // The whole life of a target device over TCP, status by status, with its log lines,
    // its shots and the diagnostics record.
    void targetLifeOverTcp() {
        // The capture starts before the device exists, so the status lines counted at the end
        // cover its whole life.
        test::LogCapture logs;
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("b"));
        // The device is given a plain pointer to diagnostics, which is declared earlier and so is
        // destroyed after it.
        const TavikDevicePtr device =
            createDevice(test::targetRecord(target.tcpPort()), Transport::tcp, &diagnostics);
        auto* et = dynamic_cast<EtTavikDevice*>(device.get());
        StatusRecorder statuses(device->statusStream());
        QList<ShotEvent> shots;
        auto listening = et->shotEvents().listen([&](const ShotEvent& s) { shots.append(s); });

        QCOMPARE(resultOf(device->connect()), QStringLiteral("ok"));
        QCOMPARE(statuses.seen(), (QList<S>{S::disconnected, S::connecting, S::connected}));
        // The diagnostics record is complete as soon as connect returns, before initialize has
        // asked the target for anything.
        QCOMPARE(diagnostics.lastDeviceInfo(),
                 (std::optional<DiagnosticDeviceInfo>{{7, QStringLiteral("0011AABBCCDDEEFF"), 4}}));
        QCOMPARE(resultOf(device->initialize()), QStringLiteral("ok"));
        QCOMPARE(statuses.last(), S::ready);
        QCOMPARE(target.accessGranted(), 1);

        // The simulator's shot names its time first and the event names it last: {77, 1.5, -2.25}
        // arrives as x 1.5, y -2.25, time 77.
        QCOMPARE(target.sendShot(EtShot{77, 1.5, -2.25}), 1);
        QTRY_COMPARE(shots.size(), 1);
        QCOMPARE(shots.front(), (ShotEvent{1.5, -2.25, 77}));

        // Close and disconnect are separate steps. Close sends 0x81 and waits for its answer while
        // the transport is still open; disconnect then shuts the transport.
        QCOMPARE(resultOf(device->close()), QStringLiteral("ok"));
        QCOMPARE(target.requests().last().block.code, quint8(0x81));
        QCOMPARE(resultOf(device->disconnect()), QStringLiteral("ok"));
        QCOMPARE(statuses.seen(),
                 (QList<S>{S::disconnected, S::connecting, S::connected, S::initializing, S::ready,
                           S::disconnecting, S::disconnected}));
        // The device is done before the simulator has noticed the closed socket, so the client
        // count needs the event loop to run a little longer.
        QTRY_COMPARE(target.tcpClientCount(), 0);
        // Disconnect ran the status setter twice with "disconnecting": logged, not republished.
        QCOMPARE(logs.countStartingWith(QStringLiteral("status disconnecting")), 2);
        QVERIFY(logs.has(QStringLiteral("status ready")));
        // Unwired: a request now fails at once.
        QCOMPARE(resultOf(et->blinkBacklight()), QStringLiteral("TransportNotConnected"));
    }

    // Shots that come before anybody listens to the device wait in the controller.
    void targetShotsWaitForTheFirstListener() {
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        const TavikDevicePtr device = createDevice(test::targetRecord(target.tcpPort()));
        auto* et = dynamic_cast<EtTavikDevice*>(device.get());
        test::runTask(device->connect());
        test::runTask(device->initialize());
        QCOMPARE(target.sendShot(EtShot{1, 1.0, 1.0}), 1);
        // Waiting for the controller's buffer proves that the shot arrived before the listener was
        // added. The plain comparison after listen() then shows that the buffered shot is handed
        // over within that call, without a turn of the event loop.
        QTRY_COMPARE(et->etController().shots().buffered(), std::size_t(1));
        QList<ShotEvent> shots;
        auto listening = et->shotEvents().listen([&](const ShotEvent& s) { shots.append(s); });
        QCOMPARE(shots.size(), 1);
    }

    void connectionFailureLeavesDeviceDisconnectedAndUnwired() {
        // Listening and closing again yields a port that was just free, so a connection to it is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(test::kLoopback));
        const quint16 port = closed.serverPort();
        closed.close();
        const TavikDevicePtr device = createDevice(test::targetRecord(port));
        StatusRecorder statuses(device->statusStream());
        QVERIFY(resultOf(device->connect()) != QStringLiteral("ok"));
        // No disconnect is called here: connect itself has to put the status back when it fails.
        // The missing listener on the outgoing bytes shows that the controller no longer feeds the
        // transport.
        QCOMPARE(statuses.seen(), (QList<S>{S::disconnected, S::connecting, S::disconnected}));
        QVERIFY(!device->controller().outgoingBytes().hasListener());
    }

    void targetDroppingTheConnectionUnwiresTheDevice() {
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        const TavikDevicePtr device = createDevice(test::targetRecord(target.tcpPort()));
        test::runTask(device->connect());
        test::runTask(device->initialize());
        target.dropTcpClients();
        // The loss is noticed through the event loop, hence the wait. The next check does not
        // wait, so the unwiring must already be done when the status reads disconnected.
        QTRY_COMPARE(device->status(), S::disconnected);
        QVERIFY(!device->controller().outgoingBytes().hasListener());
    }

    // A disconnect that has begun wins over initialisation: before it, and while it runs.
    void initializeAfterDisconnectBeganLeavesTheStatus() {
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        const TavikDevicePtr device = createDevice(test::targetRecord(target.tcpPort()));
        test::runTask(device->connect());
        // Made after connect, so the recorded list starts with connected.
        StatusRecorder statuses(device->statusStream());
        device->close();  // 0x81 is sent, its answer is not awaited here
        // A QCoro task runs at once up to its first suspension, so the status has changed by the
        // time close() returns. The coroutine carries on although its task object is dropped.
        QCOMPARE(device->status(), S::disconnecting);
        // Initialisation reports no failure in this case. It returns quietly, and the single
        // request the target receives is that of the close.
        QCOMPARE(resultOf(device->initialize()), QStringLiteral("ok"));
        QCOMPARE(statuses.seen(), (QList<S>{S::connected, S::disconnecting}));
        QTRY_COMPARE(target.requests().size(), 1);

        // A late answer to Register: the close begins while the lane registers, and its own
        // answer ends the wait of both commands.
        LaneRig rig;
        // Queued before connecting so that it meets the answer to Register. The 300 ms leave the
        // lane in the middle of registering when the close begins.
        rig.server.queueAnswerFault(sim::AnswerFault::late(std::chrono::milliseconds(300)));
        test::runTask(rig.device->connect());
        // The task is kept and not awaited, so both commands are under way together. The status is
        // already initializing without a turn of the event loop.
        auto initializing = rig.device->initialize();
        QCOMPARE(rig.device->status(), S::initializing);
        QCOMPARE(resultOf(rig.device->close()), QStringLiteral("ok"));
        // The task is moved because it cannot be copied. It must end without a failure although
        // its registration was overtaken.
        QCOMPARE(resultOf(std::move(initializing)), QStringLiteral("ok"));
        // The list ends at disconnecting: the registration does not go on to connectedNotReady,
        // and without disconnect() there is no disconnected either.
        QCOMPARE(rig.statuses->seen(), (QList<S>{S::disconnected, S::connecting, S::connected,
                                                 S::initializing, S::disconnecting}));
        // Nothing after the registration was asked: initialize has ended, and it awaits the
        // answer of every command it sends, so whatever it sent has arrived.
        QCOMPARE(rig.server.receivedLines().size(), std::size_t(2));
    }

    // A target that never answers: over UDP the request gives up after 1000 ms and the
    // status stays where initialisation stopped.
    void initializationFailureKeepsTheStatus() {
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        // No request code is given, so the silence is not tied to one kind of request.
        target.setFault(sim::Fault{sim::Fault::Kind::silent, 0, std::nullopt});
        const TavikDevicePtr device =
            createDevice(test::targetRecord(target.tcpPort(), target.udpPort()), Transport::udp);
        test::runTask(device->connect());
        // Connecting over UDP needs no answer from the other side, so even a silent target reaches
        // connected. The first sign of trouble is the request made by initialize.
        QCOMPARE(device->status(), S::connected);
        const QString failure = resultOf(device->initialize());
        // The text is checked for the limit in milliseconds, which shows that the timeout ended
        // the wait and not some other failure.
        QVERIFY2(failure.contains(QStringLiteral("1000")), qPrintable(failure));
        QCOMPARE(device->status(), S::initializing);
    }

    void blinkOverUdpWithoutHandshake() {
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        const TavikDevicePtr device =
            createDevice(test::targetRecord(target.tcpPort(), target.udpPort()), Transport::udp);
        // Initialize is left out on purpose of the check: the single request counted below shows
        // that neither connect nor the blink sends a handshake first.
        test::runTask(device->connect());
        QCOMPARE(resultOf(dynamic_cast<EtTavikDevice*>(device.get())->blinkBacklight()),
                 QStringLiteral("ok"));
        QCOMPARE(target.requests().size(), 1);
        QCOMPARE(target.requests().front().link, sim::Link::udp);
        QCOMPARE(target.requests().front().block.code, quint8(0x5E));
    }

    void laneReadinessAfterRegistration_data() {
        // One flag for each RealShot device of the lane, in the order the server lists them.
        // {false, true} stays not ready because the second device is not considered.
        QTest::addColumn<QList<bool>>("realShotConnected");
        QTest::addColumn<DeviceStatus>("status");
        QTest::newRow("target connected") << QList<bool>{true} << S::ready;
        QTest::newRow("target not connected") << QList<bool>{false} << S::connectedNotReady;
        QTest::newRow("only the first target counts")
            << QList<bool>{false, true} << S::connectedNotReady;
        QTest::newRow("no device") << QList<bool>{} << S::connectedNotReady;
    }

    void laneReadinessAfterRegistration() {
        QFETCH(QList<bool>, realShotConnected);
        QFETCH(DeviceStatus, status);
        // The number has to be 3, the lane LaneRig registers for. The devices share the name "T",
        // so they differ just in order and connection flag.
        sim::SimLane lane{3, {}};
        for (const bool connected : realShotConnected) {
            lane.devices.push_back(sim::SimLaneDevice{QStringLiteral("T"),
                                                      QStringLiteral("RealShot"),
                                                      QStringLiteral("ETarget"), connected});
        }
        LaneRig rig({lane});
        rig.connectAndInitialize();
        QCOMPARE(rig.device->status(), status);
        // Even the row that ends at ready passes through connectedNotReady after registering, and
        // ready follows as a sixth entry. Cutting the list at five lets one expectation serve all
        // rows.
        const QList<S> expected{S::disconnected, S::connecting, S::connected, S::initializing,
                                S::connectedNotReady};
        QCOMPARE(rig.statuses->seen().mid(0, 5), expected);
        // Register with the lane, then the one lane asked for.
        QCOMPARE(rig.server.receivedLines().size(), std::size_t(2));
        // The received lines are searched as raw text, so these checks depend on the JSON having
        // no spaces after its colons.
        QVERIFY(rig.server.receivedLines()[0].contains("\"Cmd\":\"Register\""));
        QVERIFY(rig.server.receivedLines()[0].contains("\"Lanes\":[3]"));
        QVERIFY(rig.server.receivedLines()[1].contains("\"Cmd\":\"GetLanes\""));
    }

    // A server that knows no lane: Register's answer is not looked at, the lane query finds
    // no lane and initialisation fails with it.
    void laneInitializeFailsWhenTheServerListsNoLane() {
        LaneRig rig(std::vector<sim::SimLane>{});
        // The steps are run by hand because connectAndInitialize would let the expected failure
        // out of the test.
        test::runTask(rig.device->connect());
        QCOMPARE(resultOf(rig.device->initialize()), NoElementError().text());
        // Registering had already moved the status to connectedNotReady, and the failed lane query
        // does not take it back.
        QCOMPARE(rig.device->status(), S::connectedNotReady);
    }

    void laneEventsMoveTheStatus() {
        LaneRig rig;
        rig.connectAndInitialize();
        QCOMPARE(rig.device->status(), S::connectedNotReady);
        // Clearing drops the statuses of the start-up, so the final comparison sees just the
        // changes caused by events.
        rig.statuses->clear();

        QVERIFY(rig.server.setDeviceConnected(3, QStringLiteral("T3"), true));
        QVERIFY(rig.server.setDeviceConnected(3, QStringLiteral("T3"), true));
        // Ready is awaited before the device is reported gone. The name "T3" has to match the one
        // given in lanesWithTarget.
        QTRY_COMPARE(rig.device->status(), S::ready);
        QVERIFY(rig.server.setDeviceConnected(3, QStringLiteral("T3"), false));
        QTRY_COMPARE(rig.device->status(), S::connectedNotReady);
        // Two Connect events in a row publish ready once.
        QCOMPARE(rig.statuses->seen(), (QList<S>{S::ready, S::connectedNotReady}));
    }

    // Session records and the target event become control events; sighting changes nothing.
    void laneSessionRecordsBecomeControlEvents() {
        LaneRig rig({lanesWithTarget(true)});
        rig.connectAndInitialize();
        QCOMPARE(rig.device->status(), S::ready);
        rig.statuses->clear();

        // Five messages are sent and four events expected. The sighting goes first, so an event
        // made from it would shift the whole list.
        rig.server.sendSighting(3);
        rig.server.sendMatch(3);
        rig.server.sendRelayStart(3, 2);
        rig.server.sendSetBib(3, 12, QStringLiteral("Anna"), QStringLiteral("Berg"));
        rig.server.sendSetTarget(3, QStringLiteral("AFF90C63-1A1F-4B36-9275-A0DE26E02B7F"),
                                 QStringLiteral("AR10"), 10);
        QTRY_COMPARE(rig.controlEvents.size(), 4);
        // The events carry less than the messages: the relay start becomes a plain new session,
        // the names are joined as "Berg Anna" with the second one first, and of the target just
        // its identifier is kept.
        QCOMPARE(rig.controlEvents,
                 (QList<SessionControlEvent>{
                     SessionControlEvent::match(), SessionControlEvent::newSession(),
                     SessionControlEvent::setShooterData(12, QStringLiteral("Berg Anna")),
                     SessionControlEvent::setTarget(
                         QStringLiteral("AFF90C63-1A1F-4B36-9275-A0DE26E02B7F"))}));
        QVERIFY(rig.statuses->seen().isEmpty());
    }

    // Unlike a target device, whose controller buffers early shots, a lane drops a shot that
    // nobody listens for.
    void laneShotWithoutListenerIsLost() {
        LaneRig rig({lanesWithTarget(true)});
        rig.connectAndInitialize();
        sim::SimLaneShot first;
        first.index = 0;
        first.x = 1.0;
        first.y = 2.0;
        first.integerPart = 9;
        first.decimalPart = 8;
        rig.server.sendShot(3, first);
        sim::SimLaneShot second;
        // The values are chosen to show each conversion: index 1 becomes shot number 2, integer
        // part 10 and decimal part 7 become 10.7, innerTen 1 becomes true and direction 3 becomes
        // right.
        second.index = 1;
        second.time = 42;
        second.x = -0.5;
        second.y = 0.25;
        second.integerPart = 10;
        second.decimalPart = 7;
        second.innerTen = 1;
        second.direction = 3;
        // Let the first shot arrive (a session record after it shows it was handled).
        rig.server.sendMatch(3);
        QTRY_COMPARE(rig.controlEvents.size(), 1);

        QList<ScoredShotEvent> shots;
        auto listening =
            rig.lane->shotEvents().listen([&](const ScoredShotEvent& s) { shots.append(s); });
        rig.server.sendShot(3, second);
        // The single shot must be the second one; had the first been held back, it would stand at
        // the front.
        QTRY_COMPARE(shots.size(), 1);
        QCOMPARE(shots.front(),
                 (ScoredShotEvent{-0.5, 0.25, 42, 10.7, 2, true, ShotDirection::right}));
    }

    void laneDisconnectStopsItsMessages() {
        LaneRig rig({lanesWithTarget(true)});
        rig.connectAndInitialize();
        test::runTask(rig.device->close());
        // Closing unregisters with an empty lane list, and the server then counts nobody on lane
        // 3. The connection itself is still open until disconnect.
        QTRY_COMPARE(rig.server.registeredCount(3), 0);
        QVERIFY(rig.server.receivedLines().back().contains("\"Cmd\":\"Unregister\",\"Lanes\":[]"));
        test::runTask(rig.device->disconnect());
        QCOMPARE(rig.device->status(), S::disconnected);
        // After disconnect neither the controller's events nor its data reach the device, so a
        // late message cannot move the status again.
        QVERIFY(!rig.lane->laneController().events().hasListener());
        QVERIFY(!rig.lane->laneController().data().hasListener());
        QTRY_COMPARE(rig.server.clientCount(), 0);
    }
};

QTEST_MAIN(TestDevices)
#include "test_devices.moc"
