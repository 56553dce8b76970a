// Links that break without a close. The program's services (no window) run in namespace
// "a", the simulated devices in namespace "b" on a thread of their own. A peer that goes
// silent (its side of the veth pair drops everything it sends, as a target that lost power)
// must be noticed and reported disconnected, on the target link and on the lane-server link;
// a target stream whose header declares a wrong length must be closed and reconnected so
// that the shots behind it arrive again. The measured times are printed.

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "devices/create_device.h"
#include "devices/device_manager.h"
#include "devices/secondary_et_tavik_device.h"
#include "netns_fixture.h"
#include "program_rig.h"
#include "protocol/et_v1_packet.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"
#include "simulator/lane_server.h"
#include "simulator/search_responder.h"
#include "simulator/target_simulator.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"
#include "ui/holder_providers.h"

using namespace tavik;

namespace {

const QString kSerial = QStringLiteral("B7C6D5E4F3A29180");
constexpr quint16 kTcpPort = 1470;
constexpr quint16 kUdpPort = 1471;
constexpr quint16 kLanePort = 4100;
constexpr int kLane = 3;
// A silent peer is reported about 6 s after its last packet (the transport's liveness
// timers); the waits are generous bounds above that.
constexpr int kSilenceBoundMs = 15000;

using e2e::Program;
using e2e::SimHost;
using e2e::SimSide;

IpDeviceInfo storedTarget(const QString& host) {
    return e2e::storedTarget(host, kSerial, kTcpPort, kUdpPort);
}

// Each status as it was published, with the time on the test's clock. Positions in the
// list mark moments of the test.
struct StatusLog {
    explicit StatusLog(ObservableValue<DeviceStatus>& status) {
        clock.start();
        subscription = status.observe([this](DeviceStatus s) {
            seen.append({s, clock.elapsed()});
        });
    }
    [[nodiscard]] qsizetype mark() const { return seen.size(); }
    // When the status was first published at or after the mark.
    [[nodiscard]] std::optional<qint64> firstFrom(DeviceStatus status, qsizetype from) const {
        for (qsizetype i = from; i < seen.size(); ++i) {
            if (seen[i].first == status) {
                return seen[i].second;
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] int count(DeviceStatus status, qsizetype from) const {
        int n = 0;
        for (qsizetype i = from; i < seen.size(); ++i) {
            n += seen[i].first == status ? 1 : 0;
        }
        return n;
    }

    QElapsedTimer clock;
    QList<std::pair<DeviceStatus, qint64>> seen;
    Subscription subscription;
};

// The measured figures go to the console: the trace capture takes every message.
void report(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

class TestLinkLivenessE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() {
        m_sim.reset();
        m_net.reset();
    }
    void cleanup() {
        setSilent(false);
        if (m_sim) {
            m_sim->call([](SimSide& side) { side = SimSide{}; });
        }
    }

    void silentTargetIsDisconnectedAndConnectedAgain();
    void silentLaneServerIsDisconnected_data();
    void silentLaneServerIsDisconnected();
    void wrongLengthClosesTheStreamAndShotsFlowAgain();

private:
    void startTarget();
    int fire(double x, double y, quint32 time);
    // Drops (or stops dropping) everything namespace "b" sends: no FIN, no reset, no ACK.
    bool setSilent(bool silent);
    [[nodiscard]] QString addressB() const { return m_net->addressB(0); }

    std::unique_ptr<e2e::NetnsPair> m_net;
    std::unique_ptr<SimHost> m_sim;
    bool m_silent = false;
};

void TestLinkLivenessE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    e2e::enterNamespaces(QStringLiteral("liveness"), m_net, m_sim);
}

bool TestLinkLivenessE2e::setSilent(bool silent) {
    if (!m_net || silent == m_silent) {
        return true;
    }
    QStringList args{"netns", "exec",          m_net->nsB(), "tc", "qdisc", silent ? "add" : "del",
                     "dev",   m_net->vethB(0), "root"};
    if (silent) {
        args << "blackhole";
    }
    QString out;
    const bool ok = e2e::runQuiet(QStringLiteral("ip"), args, &out);
    if (!ok) {
        qWarning().noquote() << "tc:" << out.trimmed();
        return false;
    }
    m_silent = silent;
    return true;
}

void TestLinkLivenessE2e::startTarget() {
    QVERIFY2(e2e::startSearchedTarget(*m_sim,
                                      {addressB(), kSerial, kTcpPort, kUdpPort, 0, sim::Fault{}}),
             "the search responder cannot listen in namespace b");
}

int TestLinkLivenessE2e::fire(double x, double y, quint32 time) {
    int reached = 0;
    m_sim->call([&](SimSide& side) { reached = side.target->sendShot(EtShot{time, x, y}); });
    return reached;
}

// A target that falls silent without closing is reported disconnected soon after its last
// packet; the manager's look-up then connects it again once it answers the search, and
// shots flow.
void TestLinkLivenessE2e::silentTargetIsDisconnectedAndConnectedAgain() {
    test::LogCapture logs;
    startTarget();
    Program program(*m_net, deviceInfoToJsonText(storedTarget(addressB())));
    StatusLog status(program.devices().status());
    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::ready, 10000);
    QTRY_VERIFY(program.session().state().hasSession());

    QCOMPARE(fire(1.0, 1.0, 1), 1);
    QTRY_COMPARE(program.shotCount(), std::size_t(1));
    // The shot is the target's last packet: the link is not idle long enough for a probe yet.
    const qint64 lastSignOfLife = status.clock.elapsed();
    const qsizetype silenced = status.mark();
    QVERIFY(setSilent(true));

    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::disconnected,
                              kSilenceBoundMs);
    report(QStringLiteral("target link: silent peer reported disconnected %1 ms after its last "
                          "packet")
               .arg(*status.firstFrom(DeviceStatus::disconnected, silenced) - lastSignOfLife));
    QCOMPARE(status.count(DeviceStatus::disconnected, silenced), 1);
    QCOMPARE(logs.countStartingWith("Connection to " + addressB() + ":" +
                                    QString::number(kTcpPort) + " lost: "),
             1);

    // The target speaks again: it is found by the search and connected anew.
    QVERIFY(setSilent(false));
    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::ready, 15000);
    fire(0.0, 0.0, 2);
    QTRY_COMPARE(program.shotCount(), std::size_t(2));
}

// The same for a lane of a lane server: the lane device falls to disconnected, whether the
// link is idle (the probes notice) or the program sends a command the server never
// acknowledges (the bound on unacknowledged data notices; probes wait while data is in flight).
void TestLinkLivenessE2e::silentLaneServerIsDisconnected_data() {
    QTest::addColumn<bool>("sendWhileSilent");
    QTest::newRow("idle link") << false;
    QTest::newRow("command sent into the silence") << true;
}

void TestLinkLivenessE2e::silentLaneServerIsDisconnected() {
    QFETCH(bool, sendWhileSilent);
    test::LogCapture logs;
    const QString address = addressB();
    bool listening = false;
    m_sim->call([&](SimSide& side) {
        side.laneServer = std::make_unique<sim::LaneServerSimulator>(std::vector<sim::SimLane>{
            sim::SimLane{kLane,
                         {sim::SimLaneDevice{QStringLiteral("T3"), QStringLiteral("RealShot"),
                                             QStringLiteral("ETarget"), false}}}});
        listening = side.laneServer->listen(QHostAddress(address), kLanePort);
    });
    QVERIFY(listening);

    const SecondaryEtDeviceInfo lane{Endpoint{QHostAddress(address), kLanePort}, kLane,
                                     QStringLiteral("Lane server")};
    const TavikDevicePtr device = createDevice(lane);
    auto& laneDevice = dynamic_cast<SecondaryEtTavikDevice&>(*device);
    StatusLog status(device->statusStream());
    test::runTask(device->connect());
    test::runTask(device->initialize());
    QCOMPARE(device->status(), DeviceStatus::connectedNotReady);
    // The lane's target connects: the server's "Connect" line is its last packet.
    m_sim->call([](SimSide& side) {
        side.laneServer->setDeviceConnected(kLane, QStringLiteral("T3"), true);
    });
    QTRY_COMPARE(device->status(), DeviceStatus::ready);
    qint64 lastSignOfLife = *status.firstFrom(DeviceStatus::ready, 0);
    const qsizetype silenced = status.mark();
    QVERIFY(setSilent(true));
    std::optional<QCoro::Task<std::optional<LaneInfo>>> command;
    if (sendWhileSilent) {
        lastSignOfLife = status.clock.elapsed();
        command.emplace(laneDevice.laneController().getSingleLane(kLane));
    }

    QTRY_COMPARE_WITH_TIMEOUT(device->status(), DeviceStatus::disconnected, kSilenceBoundMs);
    report(QStringLiteral("lane-server link (%1): reported disconnected %2 ms after %3")
               .arg(QLatin1String(QTest::currentDataTag()))
               .arg(*status.firstFrom(DeviceStatus::disconnected, silenced) - lastSignOfLife)
               .arg(sendWhileSilent ? "the command was sent" : "the server's last packet"));
    QCOMPARE(status.count(DeviceStatus::disconnected, silenced), 1);
    QCOMPARE(logs.countStartingWith("Connection to " + address + ":" + QString::number(kLanePort) +
                                    " lost: "),
             1);
    if (command) {
        // The command itself had long given up on its answer.
        QCOMPARE(test::failureText<TimeoutFailure>(*command),
                 QStringLiteral("ServerCommand timed out 1000 msec"));
    }
    test::runTask(device->disconnect());
}

// A header whose length runs past the shots behind it would swallow them for good; the
// connection is closed instead, the manager connects again, and later shots arrive.
void TestLinkLivenessE2e::wrongLengthClosesTheStreamAndShotsFlowAgain() {
    test::LogCapture logs;
    startTarget();
    Program program(*m_net, deviceInfoToJsonText(storedTarget(addressB())));
    StatusLog status(program.devices().status());
    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::ready, 10000);
    QTRY_VERIFY(program.session().state().hasSession());
    QCOMPARE(fire(1.0, 1.0, 1), 1);
    QTRY_COMPARE(program.shotCount(), std::size_t(1));

    EtV1TcpHeader wrong;
    wrong.type = IpPacketType::data;
    wrong.code = 2;
    wrong.length = 65535;
    const qint64 broken = status.clock.elapsed();
    const qsizetype sent = status.mark();
    m_sim->call([&](SimSide& side) {
        side.target->sendRawTcp(wrong.serialize() + QByteArray(20, '\0'));
        for (quint32 i = 0; i < 3; ++i) {
            side.target->sendShot(EtShot{10 + i, 0.0, 0.0});
        }
    });

    QTRY_VERIFY_WITH_TIMEOUT(status.firstFrom(DeviceStatus::disconnected, sent).has_value(), 10000);
    QCOMPARE(
        logs.countStartingWith("Closing the connection to " + addressB() + ":" +
                               QString::number(kTcpPort) + ": a message has stayed incomplete"),
        1);
    QTRY_COMPARE_WITH_TIMEOUT(program.devices().status().value(), DeviceStatus::ready, 15000);
    QVERIFY(fire(0.0, 6.0, 20) >= 1);
    QTRY_COMPARE(program.shotCount(), std::size_t(2));
    const qint64 flowing = status.clock.elapsed();
    report(QStringLiteral("wrong length: closed after %1 ms, ready again after %2 ms, shots "
                          "flowing after %3 ms")
               .arg(*status.firstFrom(DeviceStatus::disconnected, sent) - broken)
               .arg(*status.firstFrom(DeviceStatus::ready, sent) - broken)
               .arg(flowing - broken));
    QCOMPARE(program.session().state().session->session.shots.back().score, 8.6);
}

QTEST_MAIN(TestLinkLivenessE2e)
#include "test_link_liveness_e2e.moc"
