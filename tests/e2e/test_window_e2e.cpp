// The whole window in namespace "a", driven as a user drives it, against simulated devices in
// namespace "b": a target found by the search, picked on the search sheet, shooting into the
// shot list and the score pane, dropping off and coming back; then a lane of a lane server
// announced by multicast DNS, picked through the device sheet, the search sheet and the lane
// sheet, with the same drop and return. A picture of every step is kept in the build folder
// under e2e-window/.

#include <QDir>
#include <QImage>
#include <QMap>
#include <QQuickItem>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/startup.h"
#include "devices/device_connection_holder.h"
#include "netns_fixture.h"
#include "program_rig.h"
#include "protocol/et_shot.h"
#include "session/number_format.h"
#include "session/session_holder.h"
#include "simulator/lane_server.h"
#include "simulator/mdns_announcer.h"
#include "targets/catalogue.h"
#include "targets/score_calculator.h"
#include "ui/face_on_screen.h"
#include "ui/holder_providers.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/side_bar_model.h"
#include "ui/target_view_item.h"
#include "ui/theme_model.h"
#include "ui/ui_rig.h"

using namespace tavik;
using tavik::e2e::SimHost;
using tavik::e2e::SimSide;
using uitest::Rig;

namespace {

const QString kSerial = QStringLiteral("A1B2C3D4E5F60718");
const QString kTargetName = QStringLiteral("TAVIK_A1B2C3D4E5F60718");
constexpr quint16 kTcpPort = 1470;
constexpr quint16 kUdpPort = 1471;
constexpr quint16 kLanePort = 4100;
constexpr std::int64_t kPickedLane = 3;
const QString kPickedLaneTarget = QStringLiteral("T3");
// The reconnection waits out the look-up's back-off (up to 5 s) and a search round.
constexpr int kReconnectTimeout = 30000;

// A shot the target reports (mm from the centre, y upwards) and what the air rifle face makes
// of it, written down by hand: a second opinion next to the calculator's.
struct TargetShot {
    double x;
    double y;
    double expectedScore;
};

// Shot number -> score text, as the shot list shows its rows.
using ShownShots = QMap<int, QString>;

}  // namespace

class TestWindowE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() {
        m_sim.reset();
        m_net.reset();
    }

    void targetThenLaneThroughTheWindowAcrossDropsAndReturns();

private:
    void startTarget();
    void stopTarget();
    void startLaneServer();
    void stopLaneServer();

    // Tab, shot list and pane for the target: fired, scored by the face, shown.
    void fireAndSee(Rig& rig, const TargetShot& shot, int number, ShownShots& shown);
    void laneShotAndSee(Rig& rig, std::int64_t integerPart, std::int64_t decimalPart, int number,
                        ShownShots& shown);

    static bool tabReady(Rig& rig);
    static ShownShots shotRows(Rig& rig);
    static QString scorePaneText(Rig& rig);
    void snap(Rig& rig, const QString& step);

    std::unique_ptr<e2e::NetnsPair> m_net;
    std::unique_ptr<SimHost> m_sim;
    QString m_serverName;
    int m_picture = 0;
    quint32 m_time = 1000;
};

void TestWindowE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    e2e::enterNamespaces(QStringLiteral("window"), m_net, m_sim);
    m_serverName = QStringLiteral("Range Lane Server %1").arg(QCoreApplication::applicationPid());
    QDir(QDir::current().filePath(QStringLiteral("e2e-window"))).removeRecursively();
    QVERIFY(QDir::current().mkpath(QStringLiteral("e2e-window")));
}

void TestWindowE2e::startTarget() {
    QVERIFY2(e2e::startSearchedTarget(
                 *m_sim, {m_net->addressB(0), kSerial, kTcpPort, kUdpPort, 0, sim::Fault{}}),
             "the search responder cannot listen in namespace b");
}

// The target and its search answer go, as a target that is switched off.
void TestWindowE2e::stopTarget() {
    e2e::stopSearchedTarget(*m_sim);
}

// A lane server with lanes 2 and 3, each with a target not yet connected to it, announced by
// multicast DNS on b's end of the veth pair; always on the same port.
void TestWindowE2e::startLaneServer() {
    const QString address = m_net->addressB(0);
    const QString vethB = m_net->vethB(0);
    const QString serverName = m_serverName;
    bool listening = false;
    bool announced = false;
    m_sim->call([&](SimSide& side) {
        side.laneServer = std::make_unique<sim::LaneServerSimulator>(std::vector<sim::SimLane>{
            sim::SimLane{2,
                         {sim::SimLaneDevice{QStringLiteral("T2"), QStringLiteral("RealShot"),
                                             QStringLiteral("ETarget"), false}}},
            sim::SimLane{kPickedLane,
                         {sim::SimLaneDevice{kPickedLaneTarget, QStringLiteral("RealShot"),
                                             QStringLiteral("ETarget"), false}}}});
        listening = side.laneServer->listen(QHostAddress(address), kLanePort);
        sim::MdnsAnnouncement announcement;
        announcement.instanceName = serverName;
        announcement.hostName = QStringLiteral("tvkwin%1").arg(QCoreApplication::applicationPid());
        announcement.port = kLanePort;
        announcement.interfaces = {QNetworkInterface::interfaceFromName(vethB)};
        side.announcer = std::make_unique<sim::MdnsAnnouncer>(announcement);
        announced = side.announcer->start();
    });
    QVERIFY2(listening, "the lane server cannot listen in namespace b");
    QVERIFY2(announced, "the lane server cannot be announced in namespace b");
}

// The lane server goes away with its announcement, dropping its connections.
void TestWindowE2e::stopLaneServer() {
    m_sim->call([](SimSide& side) {
        side.announcer.reset();
        side.laneServer.reset();
    });
}

// The side bar says ready, and the tab's centre shows it in the theme's colour for it.
bool TestWindowE2e::tabReady(Rig& rig) {
    QQuickItem* centre = rig.item(QStringLiteral("deviceTabCenter"));
    return rig.app().sideBar()->deviceReady() && centre &&
           centre->property("color").value<QColor>() == rig.app().theme()->success();
}

ShownShots TestWindowE2e::shotRows(Rig& rig) {
    ShownShots shown;
    for (QQuickItem* row : rig.items(QStringLiteral("shotRow"))) {
        shown.insert(row->property("number").toInt(), row->property("score").toString());
    }
    return shown;
}

// The value line of the score pane, empty when the pane is not shown.
QString TestWindowE2e::scorePaneText(Rig& rig) {
    QQuickItem* pane = rig.item(QStringLiteral("scorePane"));
    if (!pane) {
        return {};
    }
    QStringList values;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("paneValue") && item->isVisible()) {
            values << item->property("text").toString();
        }
        for (QQuickItem* child : item->childItems()) {
            walk(child);
        }
    };
    walk(pane);
    return values.join(QLatin1Char('|'));
}

void TestWindowE2e::snap(Rig& rig, const QString& step) {
    rig.nextFrame();
    const QString name =
        QStringLiteral("e2e-window/%1-%2.png").arg(++m_picture, 2, 10, QLatin1Char('0')).arg(step);
    QVERIFY2(rig.grab().save(QDir::current().filePath(name)), qPrintable(name));
}

void TestWindowE2e::fireAndSee(Rig& rig, const TargetShot& shot, int number, ShownShots& shown) {
    // The program's scoring of the spot, worked out here from the face the session is on.
    const auto& state = provideSessionHolder(rig.registry).state();
    QVERIFY(state.session && state.session->session.target);
    const TargetRef face =
        rig.registry.get<TargetCatalogue>().findByUuid(state.session->session.target->uuid);
    const double score = SimpleScoreCalculator(face)
                             .score(toMillimetres(face->defaultCaliber), shot.x, shot.y)
                             .score;
    QCOMPARE(score, shot.expectedScore);

    const int sent = m_sim->get<int>([&](SimSide& side) {
        return side.target->sendShot(EtShot{m_time++, shot.x, shot.y});
    });
    QCOMPARE(sent, 1);
    shown.insert(number, shotScoreText(score));
    QTRY_COMPARE_WITH_TIMEOUT(shotRows(rig), shown, 10000);
    QTRY_COMPARE(scorePaneText(rig), oneDecimalText(score));
    const QString onScreen = uitest::faceOnScreen(rig);
    QVERIFY2(onScreen.isEmpty(), qPrintable(onScreen));
}

void TestWindowE2e::laneShotAndSee(Rig& rig, std::int64_t integerPart, std::int64_t decimalPart,
                                   int number, ShownShots& shown) {
    sim::SimLaneShot shot;
    shot.index = number - 1;
    shot.time = m_time++;
    shot.x = 1.5;
    shot.y = -2.0;
    shot.integerPart = integerPart;
    shot.decimalPart = decimalPart;
    shot.innerTen = 0;
    shot.direction = 2;
    const int sent = m_sim->get<int>(
        [&](SimSide& side) { return side.laneServer->sendShot(kPickedLane, shot); });
    QCOMPARE(sent, 1);
    // The server scores its shots; the window shows the score as delivered.
    const double score = double(integerPart) + double(decimalPart) / 10.0;
    shown.insert(number, shotScoreText(score));
    QTRY_COMPARE_WITH_TIMEOUT(shotRows(rig), shown, 10000);
    QTRY_COMPARE(scorePaneText(rig), oneDecimalText(score));
}

void TestWindowE2e::targetThenLaneThroughTheWindowAcrossDropsAndReturns() {
    startTarget();
    startLaneServer();

    // The window as the program builds it; discovery on this test's veth end only.
    e2e::NetnsPair* net = m_net.get();
    const QString prefix = net->vethA(0).chopped(1);
    Rig rig({1280, 800}, {}, [net, prefix](StartupOptions& options) {
        options.mdnsInterfaces = [net] { return net->interfacesA(); };
        options.searchInterfaces = [prefix] {
            QList<SearchInterface> result;
            for (const SearchInterface& iface : hostSearchInterfaces()) {
                if (iface.name.startsWith(prefix)) {
                    result.append(iface);
                }
            }
            return result;
        };
        options.searchDestination = QHostAddress(QHostAddress::Broadcast);
    });
    QVERIFY(!rig.options().searchInterfaces().isEmpty());
    QTRY_VERIFY(provideSessionHolder(rig.registry).state().hasSession());
    QVERIFY(!tabReady(rig));
    snap(rig, QStringLiteral("started"));

    // The device tab with no device opens the search: the lane server and the target show.
    rig.click(rig.item(QStringLiteral("deviceTab")));
    rig.settleSheets();
    QVERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
    const auto findRow = [&rig](const QString& title, const QString& subtitle) -> QQuickItem* {
        for (int i = 0;; ++i) {
            QQuickItem* row = rig.item(QStringLiteral("deviceSearchRow%1").arg(i));
            if (!row) {
                return nullptr;
            }
            if (row->property("title").toString() == title &&
                row->property("subtitle").toString() == subtitle) {
                return row;
            }
        }
    };
    const QString serverTitle = QStringLiteral("Server");
    const QString serverSubtitle = m_net->addressB(0);
    const QString targetTitle = QStringLiteral("Lane 1");
    QTRY_VERIFY_WITH_TIMEOUT(findRow(serverTitle, serverSubtitle) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(findRow(targetTitle, kTargetName) != nullptr, 20000);
    snap(rig, QStringLiteral("search-sheet"));

    // A tap on the target connects it: the sheet closes and the tab turns ready.
    rig.click(findRow(targetTitle, kTargetName));
    QTRY_COMPARE(rig.openSheets(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(tabReady(rig), 15000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    snap(rig, QStringLiteral("target-ready"));

    // Three shots on the air rifle face: centre, just off it, in the eight.
    const TargetShot sighting[] = {{0.0, 0.0, 10.9}, {1.0, 1.0, 10.4}, {0.0, 6.0, 8.6}};
    ShownShots shown;
    for (int i = 0; i < 3; ++i) {
        fireAndSee(rig, sighting[i], i + 1, shown);
    }
    snap(rig, QStringLiteral("three-shots"));

    // The target drops off the network: the tab loses ready ...
    stopTarget();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.app().sideBar()->deviceReady(), 15000);
    QCOMPARE(rig.item(QStringLiteral("deviceTabCenter"))->property("color").value<QColor>(),
             rig.app().theme()->error());
    snap(rig, QStringLiteral("target-gone"));
    // ... and gets it back by itself once the target is there again; nothing shot is lost.
    startTarget();
    QTRY_VERIFY_WITH_TIMEOUT(tabReady(rig), kReconnectTimeout);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.target->accessGranted(); }), 1);
    QCOMPARE(shotRows(rig), shown);
    fireAndSee(rig, {-9.0, 0.0, 7.4}, 4, shown);
    snap(rig, QStringLiteral("target-back-fourth-shot"));

    // The device sheet of the target, and from it the search for another device.
    rig.click(rig.item(QStringLiteral("deviceTab")));
    rig.settleSheets();
    QVERIFY(rig.item(QStringLiteral("deviceSheet")));
    QVERIFY(rig.visibleTexts().contains(kTargetName));
    snap(rig, QStringLiteral("device-sheet"));
    rig.click(rig.item(QStringLiteral("searchNewTargetRow")));
    QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
    rig.settleSheets();
    QVERIFY(!rig.app().sideBar()->deviceReady());
    QTRY_VERIFY_WITH_TIMEOUT(findRow(serverTitle, serverSubtitle) != nullptr, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(findRow(targetTitle, kTargetName) != nullptr, 20000);
    snap(rig, QStringLiteral("search-sheet-again"));

    // The server's row opens its lanes.
    rig.click(findRow(serverTitle, serverSubtitle));
    rig.settleSheets();
    QVERIFY(rig.item(QStringLiteral("laneSheet")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("laneRow1")), 10000);
    QCOMPARE(rig.item(QStringLiteral("laneRow0"))->property("title").toString(),
             QStringLiteral("Lane 2"));
    QCOMPARE(rig.item(QStringLiteral("laneRow1"))->property("title").toString(),
             QStringLiteral("Lane 3"));
    QVERIFY(!rig.item(QStringLiteral("laneRow2")));
    snap(rig, QStringLiteral("lane-sheet"));

    // Lane 3 is picked: registered on the server, ready once its target is there.
    rig.click(rig.item(QStringLiteral("laneRow1")));
    QTRY_COMPARE(rig.openSheets(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->get<int>([](SimSide& side) {
        return side.laneServer->registeredCount(kPickedLane);
    }),
                              1, 15000);
    QCOMPARE(m_sim->get<int>([](SimSide& side) { return side.laneServer->registeredCount(2); }), 0);
    QVERIFY(!rig.app().sideBar()->deviceReady());
    QTRY_COMPARE(m_sim->get<int>([](SimSide& side) { return side.target->tcpClientCount(); }), 0);
    snap(rig, QStringLiteral("lane-waits-for-its-target"));
    QVERIFY(m_sim->get<bool>([](SimSide& side) {
        return side.laneServer->setDeviceConnected(kPickedLane, kPickedLaneTarget, true);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(tabReady(rig), 10000);
    QVERIFY(provideSessionHolder(rig.registry).state().hasSession());

    // A new session for the lane: its shots are numbered from one, as the server scored them.
    ShownShots laneShots;
    laneShotAndSee(rig, 9, 6, 1, laneShots);
    laneShotAndSee(rig, 10, 2, 2, laneShots);
    snap(rig, QStringLiteral("lane-shots"));

    // The lane server goes down and comes back on the same port; the lane is taken again.
    stopLaneServer();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.app().sideBar()->deviceReady(), 15000);
    snap(rig, QStringLiteral("lane-server-gone"));
    startLaneServer();
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->get<int>([](SimSide& side) {
        return side.laneServer->registeredCount(kPickedLane);
    }),
                              1, kReconnectTimeout);
    QVERIFY(m_sim->get<bool>([](SimSide& side) {
        return side.laneServer->setDeviceConnected(kPickedLane, kPickedLaneTarget, true);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(tabReady(rig), 10000);
    QCOMPARE(shotRows(rig), laneShots);
    laneShotAndSee(rig, 8, 1, 3, laneShots);
    snap(rig, QStringLiteral("lane-back-third-shot"));
}

QTEST_MAIN(TestWindowE2e)
#include "test_window_e2e.moc"
