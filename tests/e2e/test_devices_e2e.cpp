// The program's services (no window) in namespace "a", the simulated devices in namespace
// "b" on a thread of their own: a stored target found by the search and connected, shots
// scored by the catalogue, a target that vanishes and comes back, a busy target, and a lane
// of a lane server announced by multicast DNS.

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "devices/create_device.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "devices/device_manager.h"
#include "devices/server_tavik_device.h"
#include "netns_fixture.h"
#include "program_rig.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "simulator/lane_server.h"
#include "simulator/mdns_announcer.h"
#include "simulator/search_responder.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"
#include "transport/async_wait.h"
#include "ui/holder_providers.h"

using namespace tavik;
using tavik::e2e::holds;
using tavik::e2e::Program;
using tavik::e2e::SimHost;
using tavik::e2e::SimSide;
using tavik::e2e::Trace;

namespace {

const QString kSerial = QStringLiteral("A1B2C3D4E5F60718");
const QString kTargetName = QStringLiteral("TAVIK_A1B2C3D4E5F60718");
const QString kAirPistol = QStringLiteral("c8593ce7-165a-4328-819f-68c7256f5414");
constexpr quint16 kTcpPort = 1470;
constexpr quint16 kUdpPort = 1471;
constexpr quint16 kLanePort = 4100;
constexpr int kLane = 2;

IpDeviceInfo storedTarget(const QString& host) {
    return e2e::storedTarget(host, kSerial, kTcpPort, kUdpPort);
}

struct Expected {
    double x;
    double y;
    double score;
    bool innerTen;
    ShotDirection direction;
};

}  // namespace

class TestDevicesE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() {
        m_sim.reset();
        m_net.reset();
    }
    void cleanup() {
        if (m_sim) {
            m_sim->call([](SimSide& side) { side = SimSide{}; });
        }
    }

    void storedTargetIsFoundConnectedAndScored();
    void vanishedTargetIsConnectedAgainKeepingTheSession();
    void busyTargetIsNeverConnectedAutomatically();
    void laneOfAnAnnouncedServerAfterATarget();

private:
    // The target and its search answer in namespace "b".
    void startTarget(std::optional<int> busy = 0);
    void stopTarget();
    int fire(double x, double y, quint32 time);
    [[nodiscard]] QString addressB() const { return m_net->addressB(0); }

    std::unique_ptr<e2e::NetnsPair> m_net;
    std::unique_ptr<SimHost> m_sim;
};

void TestDevicesE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    e2e::enterNamespaces(QStringLiteral("devices"), m_net, m_sim);
}

void TestDevicesE2e::startTarget(std::optional<int> busy) {
    QVERIFY2(e2e::startSearchedTarget(
                 *m_sim, {addressB(), kSerial, kTcpPort, kUdpPort, busy, sim::Fault{}}),
             "the search responder cannot listen in namespace b");
}

void TestDevicesE2e::stopTarget() {
    e2e::stopSearchedTarget(*m_sim);
}

int TestDevicesE2e::fire(double x, double y, quint32 time) {
    return m_sim->get<int>([&](SimSide& side) {
        return side.target->sendShot(EtShot{time, x, y});
    });
}

// The stored record is found by the search and connected; the handshake passes; shots at
// known positions come out scored by the air rifle face, in the right series.
void TestDevicesE2e::storedTargetIsFoundConnectedAndScored() {
    Trace trace;
    startTarget();
    Program program(*m_net, deviceInfoToJsonText(storedTarget(addressB())));
    QCOMPARE(program.devices().currentInfo().value().has_value(), true);
    SessionHolder& session = program.session();
    DeviceConnectionHolder& connection = program.connection();
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(connection), 10000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessRefused(); }), 0);
    QTRY_VERIFY(session.isIdle() && program.hasSession());
    QCOMPARE(program.currentSession().target->name, QStringLiteral("10 m Air Rifle"));

    // Air rifle: the 10 ends 2.5 mm from the centre for a 4.5 mm pellet, one point per
    // 2.5 mm outwards; inner ten within 2.0 mm. Positions as the target reports them.
    const QList<Expected> sighting{
        {0.0, 0.0, 10.9, true, ShotDirection::center},
        {1.0, 1.0, 10.4, true, ShotDirection::upRight},
        {0.0, 6.0, 8.6, false, ShotDirection::up},
        {-9.0, 0.0, 7.4, false, ShotDirection::left},
        {3.0, -3.0, 9.3, false, ShotDirection::downRight},
        {0.0, -30.0, 0.0, false, ShotDirection::down},
    };
    quint32 time = 1000;
    for (const Expected& shot : sighting) {
        QCOMPARE(fire(shot.x, shot.y, time++), 1);
    }
    QTRY_COMPARE(program.currentSession().shots.size(), std::size_t(sighting.size()));
    const Session& afterSighting = program.currentSession();
    for (int i = 0; i < sighting.size(); ++i) {
        const Shot& shot = afterSighting.shots[std::size_t(i)];
        const Expected& expected = sighting[i];
        QCOMPARE(shot.score, expected.score);
        QCOMPARE(shot.innerTen, expected.innerTen);
        QCOMPARE(shot.direction, expected.direction);
        QCOMPARE(shot.x, expected.x);
        QCOMPARE(shot.y, -expected.y);
        QCOMPARE(shot.number, i + 1);
        QCOMPARE(shot.time, std::int64_t(1000 + i));
        QCOMPARE(shot.caliber, 4.5);
    }
    QCOMPARE(afterSighting.series.size(), std::size_t(1));
    QVERIFY(!afterSighting.series[0].isMatch);

    // The match: ten shots to a series, the eleventh opens the second.
    session.add(StartMatch{});
    QTRY_VERIFY(session.state().session->isMatch);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(fire(0.5, 0.5, time++), 1);
    }
    QTRY_COMPARE(program.currentSession().matchSeries->shots.size(), std::size_t(11));
    const Session& match = program.currentSession();
    QCOMPARE(match.series.size(), std::size_t(3));
    QCOMPARE(match.series[1].index, 1);
    QCOMPARE(match.series[1].shots.size(), std::size_t(10));
    QCOMPARE(match.series[2].index, 2);
    QCOMPARE(match.series[2].shots.size(), std::size_t(1));
    QCOMPARE(match.series[2].shots[0].number, 11);
    QCOMPARE(match.series[2].shots[0].score, 10.7);
    QVERIFY(qFuzzyCompare(match.series[1].totals->decimalSum, 107.0));
    QCOMPARE(match.series[1].totals->integerSum, 100);
    QCOMPARE(match.series[1].totals->innerTenCount, 10);
    QCOMPARE(match.shots.size(), std::size_t(17));
}

// The target vanishes: the device falls to disconnected; when it comes back the manager
// connects again by itself and the session goes on.
void TestDevicesE2e::vanishedTargetIsConnectedAgainKeepingTheSession() {
    Trace trace;
    startTarget();
    Program program(*m_net, deviceInfoToJsonText(storedTarget(addressB())));
    SessionHolder& session = program.session();
    DeviceConnectionHolder& connection = program.connection();
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(connection), 10000);
    QTRY_VERIFY(program.hasSession());
    QCOMPARE(fire(1.0, 1.0, 1), 1);
    QTRY_COMPARE(program.currentSession().shots.size(), std::size_t(1));

    stopTarget();
    QTRY_VERIFY(holds<DeviceNotConnected>(connection));
    QCOMPARE(program.devices().status().value(), DeviceStatus::disconnected);
    // Discovery stopped while the device was connected and starts afresh: the target is
    // connected again once the search finds it back, not before.
    QTRY_VERIFY(!Trace::startingWith({QStringLiteral("Looking up for ") + kTargetName}).empty());
    QVERIFY(!holds<DeviceReady>(connection));

    startTarget();
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(connection), 10000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    QCOMPARE(fire(0.0, 6.0, 2), 1);
    QTRY_COMPARE(program.currentSession().shots.size(), std::size_t(2));
    QCOMPARE(program.currentSession().shots[0].score, 10.4);
    QCOMPARE(program.currentSession().shots[1].score, 8.6);
    QVERIFY(session.state().hasSession());
    QCOMPARE(program.lastDevice().contains(kSerial), true);
}

// A target that says it is busy is listed but never connected to automatically.
void TestDevicesE2e::busyTargetIsNeverConnectedAutomatically() {
    Trace trace;
    startTarget(1);
    Program program(*m_net, deviceInfoToJsonText(storedTarget(addressB())));
    DeviceListHolder& list = program.list();
    list.add(StartDeviceSearch{});
    QTRY_VERIFY_WITH_TIMEOUT(!devicesOf(list.state()).empty(), 10000);
    const auto& listed = std::get<IpDeviceInfo>(devicesOf(list.state()).front());
    QCOMPARE(listed.name(), kTargetName);
    QCOMPARE(listed.busy, std::optional<bool>(true));
    // The look-up has seen the busy entry and declined it.
    QTRY_VERIFY_WITH_TIMEOUT(
        !Trace::startingWith({QStringLiteral("Waiting while busy: ") + kTargetName}).empty(),
        10000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->tcpClientCount(); }), 0);
    QCOMPARE(program.devices().status().value(), DeviceStatus::disconnected);
    QVERIFY(program.devices().isLookingUp());
    QVERIFY(holds<DeviceNotConnected>(program.connection()));
}

// A lane of a lane server found by multicast DNS, chosen while a target is ready: the target
// closes first, the lane registers, waits for its target, and drives the session.
void TestDevicesE2e::laneOfAnAnnouncedServerAfterATarget() {
    Trace trace;
    startTarget();
    const QString serverName =
        QStringLiteral("Range Lane Server %1").arg(QCoreApplication::applicationPid());
    const QString address = addressB();
    const QString vethB = m_net->vethB(0);
    bool laneServerUp = false;
    bool announced = false;
    m_sim->call([&](SimSide& side) {
        side.laneServer = std::make_unique<sim::LaneServerSimulator>(std::vector<sim::SimLane>{
            sim::SimLane{kLane,
                         {sim::SimLaneDevice{QStringLiteral("T2"), QStringLiteral("RealShot"),
                                             QStringLiteral("ETarget"), false}}}});
        laneServerUp = side.laneServer->listen(QHostAddress(address), kLanePort);
        sim::MdnsAnnouncement announcement;
        announcement.instanceName = serverName;
        announcement.hostName = QStringLiteral("tvklane%1").arg(QCoreApplication::applicationPid());
        announcement.port = kLanePort;
        announcement.interfaces = {QNetworkInterface::interfaceFromName(vethB)};
        side.announcer = std::make_unique<sim::MdnsAnnouncer>(announcement);
        announced = side.announcer->start();
    });
    QVERIFY(laneServerUp);
    QVERIFY(announced);

    Program program(*m_net, deviceInfoToJsonText(storedTarget(address)));
    SessionHolder& session = program.session();
    DeviceConnectionHolder& connection = program.connection();
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(connection), 10000);
    QTRY_VERIFY(session.isIdle() && program.hasSession());

    // The device search sheet: the lane server comes first in the list.
    DeviceListHolder& list = program.list();
    list.add(StartDeviceSearch{});
    QTRY_VERIFY_WITH_TIMEOUT(
        !devicesOf(list.state()).empty() &&
            std::holds_alternative<ServerDeviceInfo>(devicesOf(list.state()).front()),
        20000);
    const auto server = std::get<ServerDeviceInfo>(devicesOf(list.state()).front());
    QCOMPARE(server.name, serverName);
    QCOMPARE(server.endpoint, (Endpoint{QHostAddress(address), kLanePort}));

    // The lane sheet lists the server's lanes.
    const TavikDevicePtr serverDevice = createDevice(server);
    auto* laneServer = dynamic_cast<ServerTavikDevice*>(serverDevice.get());
    test::runTask(serverDevice->connect());
    const auto lanes = test::runTask(laneServer->serverController().getAllLanes());
    QVERIFY(lanes.has_value());
    QCOMPARE(lanes->size(), std::size_t(1));
    QCOMPARE(lanes->front().lane, kLane);
    test::runTask(serverDevice->disconnect());
    list.add(StopDeviceSearch{});

    const SecondaryEtDeviceInfo lane{server.endpoint, kLane, server.name};
    connection.add(ConnectDevice{lane});
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceConnectedNotReady>(connection), 10000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.laneServer->registeredCount(kLane); }),
             1);
    const QStringList order = Trace::startingWith({QStringLiteral("Already connected to "),
                                                   QStringLiteral("Closing device "),
                                                   QStringLiteral("Disconnecting device ")});
    QCOMPARE(order, (QStringList{QStringLiteral("Already connected to ") + kTargetName +
                                     QStringLiteral(", disconnecting.."),
                                 QStringLiteral("Closing device ") + kTargetName,
                                 QStringLiteral("Disconnecting device ") + kTargetName}));
    QCOMPARE(program.lastDevice(), deviceInfoToJsonText(lane));
    QTRY_COMPARE(m_sim->get<int>([](SimSide& side) { return side.target->tcpClientCount(); }), 0);

    // The lane's target connects to the server.
    m_sim->call([](SimSide& side) {
        side.laneServer->setDeviceConnected(kLane, QStringLiteral("T2"), true);
    });
    QTRY_VERIFY(holds<DeviceReady>(connection));

    // A scored shot is taken as the server delivers it.
    const std::size_t shotsBefore = program.currentSession().shots.size();
    m_sim->call([](SimSide& side) {
        sim::SimLaneShot shot;
        shot.index = 0;
        shot.time = 500;
        shot.x = 0.0;
        shot.y = 0.0;
        shot.integerPart = 9;
        shot.decimalPart = 6;
        shot.innerTen = 0;
        shot.direction = 2;
        side.laneServer->sendShot(kLane, shot);
    });
    QTRY_COMPARE(program.currentSession().shots.size(), shotsBefore + 1);
    const Shot delivered = program.currentSession().shots[shotsBefore];
    QCOMPARE(delivered.score, 9.6);
    QCOMPARE(delivered.number, 1);
    QCOMPARE(delivered.innerTen, false);
    QCOMPARE(delivered.direction, ShotDirection::upRight);

    // SetBib, then RelayStart: a new session that keeps the shooter.
    m_sim->call([](SimSide& side) {
        side.laneServer->sendSetBib(kLane, 12, QStringLiteral("Anna"), QStringLiteral("Berg"));
        side.laneServer->sendRelayStart(kLane, 2);
    });
    QTRY_VERIFY(program.currentSession().shots.size() == 0 &&
                program.currentSession().shooterNumber == std::optional<std::int64_t>(12));
    QCOMPARE(program.currentSession().shooterName, std::optional<QString>("Berg Anna"));
    QVERIFY(!session.state().session->isMatch);

    m_sim->call([](SimSide& side) { side.laneServer->sendMatch(kLane); });
    QTRY_VERIFY(session.state().session->isMatch);

    // Every session the holder publishes from here on.
    std::vector<Session> faces;
    const Subscription published = session.listen([&faces](const SessionHolderState& state) {
        if (state.session) {
            faces.push_back(state.session->session);
        }
    });
    m_sim->call([](SimSide& side) {
        side.laneServer->sendSetTarget(kLane, kAirPistol.toUpper(), QStringLiteral("AP10"), 10);
    });
    // The new face comes with the shooter in its first session: never the face alone.
    QTRY_VERIFY(program.currentSession().target->uuid == kAirPistol &&
                program.currentSession().shooterName == std::optional<QString>("Berg Anna"));
    QVERIFY(std::none_of(faces.begin(), faces.end(), [](const Session& published) {
        return published.target->uuid == kAirPistol && !published.shooterName;
    }));
}

QTEST_MAIN(TestDevicesE2e)
#include "test_devices_e2e.moc"
