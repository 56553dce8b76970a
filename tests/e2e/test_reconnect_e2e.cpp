// Reconnection faults across namespaces: the program's services in namespace "a", the
// simulated devices in namespace "b". A target that never completes the handshake is let go
// and tried again; a target that comes back on a new address while the search keeps running
// is found there; a lane server that comes back on another port or address is followed there;
// a lane device takes only the messages of its own lane.

#include <QElapsedTimer>
#include <QtTest>
#include <memory>
#include <optional>

#include "devices/device_fixtures.h"
#include "netns_fixture.h"
#include "program_rig.h"
#include "simulator/lane_server_messages.h"

using namespace tavik;
using tavik::e2e::holds;
using tavik::e2e::Program;
using tavik::e2e::SimHost;
using tavik::e2e::SimSide;
using tavik::e2e::Trace;

namespace {

const QString kSerial = QStringLiteral("0011AABBCCDDEEFF");
constexpr quint16 kTcpPort = 1470;
constexpr quint16 kMovedTcpPort = 1480;
constexpr quint16 kUdpPort = 1471;
constexpr quint16 kLanePort = 4100;
constexpr int kLane = 2;

QString laneServerName() {
    return QStringLiteral("Range Lane Server %1").arg(QCoreApplication::applicationPid());
}

// The device manager's connection attempts, by endpoint, in order: an attempt makes its
// record current, then reports connecting.
struct AttemptLog {
    explicit AttemptLog(DeviceManager& devices)
        : subscription(devices.status().observe([this, &devices](DeviceStatus status) {
              const std::optional<TavikDeviceInfo>& current = devices.currentInfo().value();
              if (status == DeviceStatus::connecting && current) {
                  if (const auto device = asIpDeviceInfo(*current)) {
                      endpoints.append(endpointOf(*device));
                  }
              }
          })) {}
    QList<Endpoint> endpoints;
    Subscription subscription;
};

// A scored shot on the lane; how many connections the server sent it to.
int fireLaneShot(SimHost& sim, std::int64_t index, std::int64_t integerPart) {
    return sim.get<int>([&](SimSide& side) {
        sim::SimLaneShot shot;
        shot.index = index;
        shot.time = 100 * (index + 1);
        shot.integerPart = integerPart;
        shot.decimalPart = 4;
        return side.laneServer->sendShot(kLane, shot);
    });
}

IpDeviceInfo storedTarget(const QString& host) {
    IpDeviceInfo info = test::targetRecord(kTcpPort, kUdpPort, kSerial);
    info.host = QHostAddress(host);
    info.clientIpAddr = info.host;
    return info;
}

// Access-level reads: the first request of every connection the program starts.
int handshakesBegun(SimSide& side) {
    int count = 0;
    for (const sim::ReceivedRequest& request : side.target->requests()) {
        count += request.block.code == kAccessLevelCode ? 1 : 0;
    }
    return count;
}

// Moves b's end of the link from one address to another while it lives, and back after.
class LeaseChange {
public:
    LeaseChange(const e2e::NetnsPair& net, QString from, QString to)
        : m_ns(net.nsB()), m_dev(net.vethB(0)), m_from(std::move(from)), m_to(std::move(to)) {
        m_done = move(m_from, m_to);
    }
    ~LeaseChange() {
        if (!move(m_to, m_from)) {
            qWarning("cannot give the old address back to namespace b");
        }
    }
    LeaseChange(const LeaseChange&) = delete;
    LeaseChange& operator=(const LeaseChange&) = delete;
    [[nodiscard]] bool done() const { return m_done; }

private:
    [[nodiscard]] bool move(const QString& from, const QString& to) const {
        // Removed first: deleting a primary address would take a secondary one with it.
        const bool removed = e2e::runQuiet(QStringLiteral("ip"),
                                           {"-n", m_ns, "addr", "del", from + "/24", "dev", m_dev});
        const bool added =
            e2e::runQuiet(QStringLiteral("ip"),
                          {"-n", m_ns, "addr", "add", to + "/24", "brd", "+", "dev", m_dev});
        return removed && added;
    }

    QString m_ns;
    QString m_dev;
    QString m_from;
    QString m_to;
    bool m_done = false;
};

}  // namespace

class TestReconnectE2e : public QObject {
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

    void targetThatNeverAnswersTheHandshakeIsLetGoAndTriedAgain();
    void targetBackOnANewAddressIsFoundThere();
    void laneServerBackElsewhereIsFollowed_data();
    void laneServerBackElsewhereIsFollowed();
    void laneDeviceTakesOnlyItsOwnLane();

private:
    // The target on address:tcpPort and its search answer naming them, in namespace "b".
    void startTarget(const QString& address, quint16 tcpPort, sim::Fault fault = sim::Fault{});
    // A lane server with lane kLane (its target connected) on address:port (0: a free port),
    // announced by multicast DNS on b's end of the link; its port, or 0 when it cannot start.
    quint16 startLaneServer(const QString& address, quint16 port);

    std::unique_ptr<e2e::NetnsPair> m_net;
    std::unique_ptr<SimHost> m_sim;
};

void TestReconnectE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    e2e::enterNamespaces(QStringLiteral("reconnect"), m_net, m_sim);
}

void TestReconnectE2e::startTarget(const QString& address, quint16 tcpPort, sim::Fault fault) {
    QVERIFY2(e2e::startSearchedTarget(*m_sim, {address, kSerial, tcpPort, kUdpPort, 0, fault}),
             "the search responder cannot listen in namespace b");
}

quint16 TestReconnectE2e::startLaneServer(const QString& address, quint16 port) {
    const QString vethB = m_net->vethB(0);
    return m_sim->get<quint16>([&](SimSide& side) -> quint16 {
        side.laneServer = std::make_unique<sim::LaneServerSimulator>(std::vector<sim::SimLane>{
            sim::SimLane{kLane, {sim::SimLaneDevice{QStringLiteral("T2")}}}});
        if (!side.laneServer->listen(QHostAddress(address), port)) {
            return 0;
        }
        sim::MdnsAnnouncement announcement;
        announcement.instanceName = laneServerName();
        announcement.hostName = QStringLiteral("tvklane%1").arg(QCoreApplication::applicationPid());
        announcement.port = side.laneServer->serverPort();
        // The interface as it is now: its address is the one announced.
        announcement.interfaces = {QNetworkInterface::interfaceFromName(vethB)};
        side.announcer = std::make_unique<sim::MdnsAnnouncer>(announcement);
        return side.announcer->start() ? side.laneServer->serverPort() : 0;
    });
}

// The target accepts the connection but never answers: the handshake times out, the device is
// disconnected (not left initialising with its shots still taken) and the look-up connects
// again; once the target answers, the device becomes ready.
void TestReconnectE2e::targetThatNeverAnswersTheHandshakeIsLetGoAndTriedAgain() {
    Trace trace;
    const QString address = m_net->addressB(0);
    startTarget(address, kTcpPort, sim::Fault{sim::Fault::Kind::silent, 0, std::nullopt});
    Program program(*m_net, deviceInfoToJsonText(storedTarget(address)));
    test::StatusRecorder statuses(program.devices().status());

    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::initializing,
                              10000);
    // The request time-out (5 s) ends the handshake; the connection goes with it, and the
    // look-up connects again.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->get<int>(handshakesBegun), 2, 15000);
    QCOMPARE(Trace::startingWith({QStringLiteral("Initialising ")}).size(), 1);
    QVERIFY(statuses.count(DeviceStatus::disconnected) >= 2);

    m_sim->call([](SimSide& side) { side.target->setFault(sim::Fault{}); });
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 20000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    QTRY_COMPARE(m_sim->get<int>([](SimSide& side) { return side.target->tcpClientCount(); }), 1);
}

// While the device search keeps the discovery running, the target restarts with a new lease
// (its address on b's link changes) and on another port. The search answer that differs only
// there must reach the look-up, or the program knocks at the old address for ever.
void TestReconnectE2e::targetBackOnANewAddressIsFoundThere() {
    const QString address = m_net->addressB(0);
    const QString moved = address.left(address.lastIndexOf(u'.')) + QStringLiteral(".3");
    startTarget(address, kTcpPort);
    Program program(*m_net, deviceInfoToJsonText(storedTarget(address)));
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 10000);
    DeviceListHolder& list = program.list();
    list.add(StartDeviceSearch{});
    QTRY_VERIFY_WITH_TIMEOUT(!devicesOf(list.state()).empty(), 10000);

    e2e::stopSearchedTarget(*m_sim);
    QTRY_VERIFY(holds<DeviceNotConnected>(program.connection()));
    // The old address goes (the tests after this one get it back).
    const LeaseChange lease(*m_net, address, moved);
    QVERIFY(lease.done());
    startTarget(moved, kMovedTcpPort);
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 15000);
    const auto& connected = std::get<IpDeviceInfo>(*program.devices().currentInfo().value());
    QCOMPARE(connected.host, QHostAddress(moved));
    QCOMPARE(connected.port, int(kMovedTcpPort));
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    list.add(StopDeviceSearch{});
}

void TestReconnectE2e::laneServerBackElsewhereIsFollowed_data() {
    QTest::addColumn<bool>("newAddress");
    QTest::addColumn<bool>("newPort");
    QTest::newRow("same endpoint") << false << false;
    QTest::newRow("another port") << false << true;
    QTest::newRow("another address") << true << false;
}

// The program is on a lane. The lane server stops while its announcement lingers, and comes
// back: on the same endpoint, on a port assigned at its start, or on a new lease. Meanwhile
// the lane is tried where the server is still announced, with the back-off between refusals;
// once the server is announced again the program is on the same lane there by itself, the
// session goes on, "lastDevice" names the server's new endpoint, and the old endpoint is not
// tried again after the new one.
void TestReconnectE2e::laneServerBackElsewhereIsFollowed() {
    QFETCH(bool, newAddress);
    QFETCH(bool, newPort);
    const QString address = m_net->addressB(0);
    QCOMPARE(startLaneServer(address, kLanePort), kLanePort);
    Program program(*m_net, std::nullopt);
    QTRY_VERIFY(program.session().isIdle() && program.hasSession());
    const Endpoint old{QHostAddress(address), kLanePort};
    program.connection().add(ConnectDevice{SecondaryEtDeviceInfo{old, kLane, laneServerName()}});
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 10000);
    QCOMPARE(fireLaneShot(*m_sim, 0, 9), 1);
    QTRY_COMPARE(program.currentSession().shots.size(), std::size_t(1));
    AttemptLog attempts(program.devices());

    m_sim->call([](SimSide& side) { side.laneServer.reset(); });
    QTRY_VERIFY_WITH_TIMEOUT(attempts.endpoints.count(old) >= 2, 15000);
    QVERIFY(program.devices().retryDelay() > std::chrono::milliseconds(0));
    QVERIFY(!holds<DeviceReady>(program.connection()));
    // The responder says goodbye as it goes.
    m_sim->call([](SimSide& side) { side.announcer.reset(); });

    const QString moved = address.left(address.lastIndexOf(u'.')) + QStringLiteral(".3");
    std::optional<LeaseChange> lease;
    if (newAddress) {
        lease.emplace(*m_net, address, moved);
        QVERIFY(lease->done());
    }
    const QString nowAddress = newAddress ? moved : address;
    const quint16 nowPort = startLaneServer(nowAddress, newPort ? 0 : kLanePort);
    QVERIFY(nowPort != 0);
    QElapsedTimer sinceAnnounced;
    sinceAnnounced.start();
    const SecondaryEtDeviceInfo now{Endpoint{QHostAddress(nowAddress), nowPort}, kLane,
                                    laneServerName()};
    QCOMPARE(now.endpoint != old, newAddress || newPort);

    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 30000);
    qInfo().noquote() << QStringLiteral("ready on the lane %1 ms after the server was announced")
                             .arg(sinceAnnounced.elapsed());
    QCOMPARE(program.devices().currentInfo().value(), std::optional<TavikDeviceInfo>(now));
    QTRY_COMPARE(program.lastDevice(), deviceInfoToJsonText(now));
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.laneServer->registeredCount(kLane); }),
             1);
    const qsizetype firstThere = attempts.endpoints.indexOf(now.endpoint);
    QVERIFY(firstThere >= 0);
    if (now.endpoint != old) {
        QVERIFY2(!attempts.endpoints.mid(firstThere).contains(old),
                 qPrintable(QStringLiteral("%1 attempts, the first at the new endpoint: %2")
                                .arg(attempts.endpoints.size())
                                .arg(firstThere)));
    }

    // The session goes on with the shots of the server's new run.
    QCOMPARE(fireLaneShot(*m_sim, 1, 8), 1);
    QTRY_COMPARE(program.currentSession().shots.size(), std::size_t(2));
    QCOMPARE(program.currentSession().shots[0].score, 9.4);
    QCOMPARE(program.currentSession().shots[1].score, 8.4);
}

// The server writes messages of lane 5 down the connection of lane 2: a shot and a
// "Disconnect" of lane 5 change neither lane 2's session nor its status.
void TestReconnectE2e::laneDeviceTakesOnlyItsOwnLane() {
    Trace trace;
    const QString address = m_net->addressB(0);
    bool listening = false;
    m_sim->call([&](SimSide& side) {
        side.laneServer = std::make_unique<sim::LaneServerSimulator>(
            std::vector<sim::SimLane>{sim::SimLane{2, {sim::SimLaneDevice{QStringLiteral("T2")}}},
                                      sim::SimLane{5, {sim::SimLaneDevice{QStringLiteral("T5")}}}});
        listening = side.laneServer->listen(QHostAddress(address), kLanePort);
    });
    QVERIFY(listening);
    Program program(*m_net, std::nullopt);
    SessionHolder& session = program.session();
    QTRY_VERIFY(session.isIdle() && program.hasSession());
    const SecondaryEtDeviceInfo lane{Endpoint{QHostAddress(address), kLanePort}, 2,
                                     QStringLiteral("Range")};
    program.connection().add(ConnectDevice{lane});
    QTRY_VERIFY_WITH_TIMEOUT(holds<DeviceReady>(program.connection()), 10000);

    sim::SimLaneShot other;
    other.index = 0;
    other.integerPart = 7;
    other.decimalPart = 1;
    sim::SimLaneShot own = other;
    own.integerPart = 9;
    own.decimalPart = 5;
    const sim::SimLaneDevice t5{QStringLiteral("T5")};
    m_sim->call([&](SimSide& side) {
        side.laneServer->sendRawToAll(sim::encodeLine(sim::shotMessage(5, other)) +
                                      sim::encodeLine(sim::disconnectMessage(5, t5)) +
                                      sim::encodeLine(sim::shotMessage(2, own)));
    });
    QTRY_VERIFY(!program.currentSession().shots.empty());
    QCOMPARE(program.currentSession().shots.size(), std::size_t(1));
    QCOMPARE(program.currentSession().shots.front().score, 9.5);
    QCOMPARE(program.devices().status().value(), DeviceStatus::ready);
    QCOMPARE(Trace::startingWith({QStringLiteral("Dropping ")}).size(), 2);
}

QTEST_MAIN(TestReconnectE2e)
#include "test_reconnect_e2e.moc"
