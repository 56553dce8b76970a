// The device sheet, the device search sheet and the lane sheet: the rules behind their rows
// and, in the window, what a tap does.
#include <QtTest>

#include "core/observable_value.h"
#include "device_list_fixture.h"
#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "devices/device_list_holder.h"
#include "discovery/discovery_source.h"
#include "shooting_rig.h"
#include "simulator/lane_server.h"
#include "ui/devices/device_rules.h"
#include "ui/holder_providers.h"
#include "ui/settings_screen_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

using uitest::MadeUpDevices;

// The port matters only to tests that open the server's lanes, which pass the port of a real
// simulator. Tests that only look at rows leave the default.
ServerDeviceInfo server(const QString& name, quint16 port = 4000) {
    return uitest::madeUpServer(name, port);
}

// An empty lane and lane 0 are different inputs: without a lane the row is titled by the device's
// name, while lane 0 reads "Undefined Lane".
IpDeviceInfo target(const QString& serial, std::optional<int> lane, bool busy = false,
                    bool canBlink = false) {
    return uitest::madeUpTarget(serial, lane, busy, canBlink);
}

// Title and subtitle are joined so that one comparison checks the texts and the order of the rows
// together. The row's info is left out, so rows that read alike cannot be told apart here.
QStringList titlesOf(const std::vector<SearchRow>& rows) {
    QStringList titles;
    for (const auto& row : rows) {
        titles << row.title + QStringLiteral(" | ") + row.subtitle;
    }
    return titles;
}

// The lookup goes through at(), so an index past the end throws instead of reading outside the
// list.
QString infoValue(const std::vector<InfoLine>& lines, int index) {
    return lines.at(static_cast<std::size_t>(index)).value;
}

}  // namespace

// Qt Test runs each private slot as a test, except that searchStatus_data only supplies the rows
// for searchStatus. The first tests call the row and text rules directly. The later ones each
// build their own Rig, so no window, connection or search state passes from one to the next.
class TestDeviceSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Lane servers by name first, then targets by lane; the titles, subtitles and what stands
    // at the right of each kind of row.
    void searchRows() {
        // The input is shuffled on purpose, with targets and servers mixed and lane 3 ahead of
        // lane 1. The call needs its namespace because inside this slot the plain name finds the
        // slot itself.
        const auto rows =
            tavik::searchRows({target(QStringLiteral("03"), 3), server(QStringLiteral("B")),
                               target(QStringLiteral("01"), 1), server(QStringLiteral("A")),
                               server(QStringLiteral("AB"))});
        // The three servers share an address and a title, so this shows only that they come before
        // the targets. Their order among themselves is checked by name below.
        QCOMPARE(titlesOf(rows), (QStringList{
                                     QStringLiteral("Server | 127.0.0.1"),
                                     QStringLiteral("Server | 127.0.0.1"),
                                     QStringLiteral("Server | 127.0.0.1"),
                                     QStringLiteral("Lane 1 | TAVIK_01"),
                                     QStringLiteral("Lane 3 | TAVIK_03"),
                                 }));
        QStringList servers;
        for (std::size_t i = 0; i < 3; ++i) {
            // The flag is checked before the info is read as a server, because std::get throws if
            // the row holds a target.
            QVERIFY(rows[i].server);
            servers << std::get<ServerDeviceInfo>(rows[i].info).name;
        }
        // A name that is the start of another comes first.
        QCOMPARE(servers,
                 (QStringList{QStringLiteral("A"), QStringLiteral("AB"), QStringLiteral("B")}));

        struct Case {
            IpDeviceInfo info;
            QString title;
            QString subtitle;
            SearchRowTrailing trailing;
            bool enabled;
        };
        // The first two cases differ in where the title comes from: without a lane the device name
        // moves up into the title and the model fills the subtitle; with a lane, even 0, the name
        // is the subtitle.
        const Case cases[] = {
            {target(QStringLiteral("77"), std::nullopt), QStringLiteral("TAVIK_77"),
             QStringLiteral("LX-240"), SearchRowTrailing::forward, true},
            {target(QStringLiteral("78"), 0, false, true), QStringLiteral("Undefined Lane"),
             QStringLiteral("TAVIK_78"), SearchRowTrailing::bulb, true},
            // Busy wins over the bulb: no blink and no pick.
            {target(QStringLiteral("79"), 5, true, true), QStringLiteral("Lane 5"),
             QStringLiteral("TAVIK_79"), SearchRowTrailing::inUse, false},
        };
        for (const Case& c : cases) {
            const SearchRow row = searchRowOf(c.info);
            QCOMPARE(row.title, c.title);
            QCOMPARE(row.subtitle, c.subtitle);
            QCOMPARE(row.trailing, c.trailing);
            QCOMPARE(row.enabled, c.enabled);
            QVERIFY(!row.server);
        }
    }

    // What the search sheet says of its search: where it looks, what to check once it has
    // found nothing for a while, nothing once it has found something, and at once that it has
    // no network to look on.
    void searchStatus_data() {
        // Each row below streams its values in the order of these columns, and searchStatus
        // fetches them by the same names and types, so a change here has to be made in all three
        // places.
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("networks");
        QTest::addColumn<bool>("waitedLong");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hint");
        // This text matches the list that searchStatus builds for two networks: eth0 with one
        // address and wlan0 with two, the addresses joined by a comma inside the brackets.
        const QString two = QStringLiteral(
            "Looking for targets and lane servers on eth0 (192.0.2.5), wlan0 (198.51.100.7, "
            "198.51.100.8)");
        QTest::newRow("looking") << false << 2 << false << true << two << false;
        QTest::newRow("nothing for a while") << false << 2 << true << true << two << true;
        QTest::newRow("found something") << true << 2 << true << true << QString() << false;
        QTest::newRow("a network without an address")
            << false << 1 << false << true
            << QStringLiteral("Looking for targets and lane servers on tun0") << false;
        // Without a network the text appears although waitedLong is false, and the sheet is not
        // busy, since there is nothing to wait for.
        QTest::newRow("no network")
            << false << 0 << false << false
            << QStringLiteral(
                   "No network to search on. Connect this computer to the network of the targets.")
            << false;
        // A found device outranks the missing network: the text goes away and the status is busy
        // again.
        QTest::newRow("no network, devices found all the same")
            << true << 0 << true << true << QString() << false;
    }
    void searchStatus() {
        QFETCH(bool, found);
        QFETCH(int, networks);
        QFETCH(bool, waitedLong);
        QFETCH(bool, busy);
        QFETCH(QString, text);
        QFETCH(bool, hint);
        // A count of 0 matches neither branch and leaves the list empty, which is the "no network"
        // case.
        QList<SearchInterface> listed;
        if (networks == 1) {
            listed = {SearchInterface{QStringLiteral("tun0"), {}}};
        } else if (networks == 2) {
            listed = {
                SearchInterface{QStringLiteral("eth0"), {QHostAddress("192.0.2.5")}},
                SearchInterface{QStringLiteral("wlan0"),
                                {QHostAddress("198.51.100.7"), QHostAddress("198.51.100.8")}}};
        }
        const SearchStatus status = tavik::searchStatus(found, listed, waitedLong);
        QCOMPARE(status.busy, busy);
        QCOMPARE(status.text, text);
        // The column says whether a hint is expected, so it is compared with the negated
        // emptiness. The wording is checked only for rows that expect one.
        QCOMPARE(status.hint.isEmpty(), !hint);
        if (hint) {
            QCOMPARE(status.hint,
                     QStringLiteral("Nothing found yet. Check that the target is switched on, "
                                    "that it is on the same network as this computer, and that a "
                                    "firewall lets UDP port 5002 through."));
        }
    }

    // The device sheet's lines, and which new states it takes.
    void deviceSheetRules() {
        const SecondaryEtDeviceInfo lane = test::laneRecord(4100, 2);
        const auto notReady = deviceSheetLines(DeviceConnectedNotReady{lane});
        // The six lines are two groups of a heading and two values: 0 to 2 for the server, 3 to 5
        // for the lane. The size is checked first because the indexes below rely on it.
        QCOMPARE(notReady.size(), std::size_t(6));
        QVERIFY(notReady[0].heading && notReady[3].heading);
        QCOMPARE(infoValue(notReady, 1), QStringLiteral("127.0.0.1"));
        QCOMPARE(infoValue(notReady, 2), QStringLiteral("Connected"));
        QCOMPARE(infoValue(notReady, 4), QStringLiteral("2"));
        QCOMPARE(infoValue(notReady, 5), QStringLiteral("Not Connected"));
        const auto ready = deviceSheetLines(DeviceReady{lane});
        QCOMPARE(infoValue(ready, 2), QStringLiteral("Connected"));
        QCOMPARE(infoValue(ready, 5), QStringLiteral("Connected"));

        const IpDeviceInfo et = test::targetRecord(5000);
        // A target connected directly has no headings, and its status reads "Initializing" until
        // it is ready.
        const auto lines = deviceSheetLines(DeviceConnected{et});
        QCOMPARE(lines,
                 (std::vector<InfoLine>{
                     {false, QStringLiteral("Model"), QStringLiteral("TAVIK_0011AABBCCDDEEFF")},
                     {false, QStringLiteral("Serial Number"), QStringLiteral("0011AABBCCDDEEFF")},
                     {false, QStringLiteral("Hardware Version"), QStringLiteral("2")},
                     {false, QStringLiteral("Firmware Version"), QStringLiteral("7")},
                     {false, QStringLiteral("Status"), QStringLiteral("Initializing")},
                 }));
        QCOMPARE(connectionStatusText(DeviceNotConnected{et}), QStringLiteral("Lookup"));
        QVERIFY(deviceSheetLines(NoDevice{}).empty());

        QVERIFY(deviceSheetTakes(NoDevice{}, DeviceConnected{et}));
        QVERIFY(deviceSheetTakes(DeviceConnected{et}, DeviceReady{et}));
        // The device being replaced stays; a state of the same kind changes nothing.
        QVERIFY(!deviceSheetTakes(DeviceReady{et}, NoDevice{}));
        // The two states carry different devices, yet the new one is refused: the kind of state
        // decides, not the device in it.
        QVERIFY(!deviceSheetTakes(DeviceReady{et}, DeviceReady{lane}));
    }

    // The search sheet lists the made-up devices in order; a busy target has no bulb and a
    // tap on it connects nothing; a free one is connected and the sheet closes.
    void searchSheetPicksTargets() {
        // The rig's options keep a pointer to this source, so it is declared before the rig and,
        // as locals go in reverse order, outlives it.
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        // Sorted, these become servers A and B in rows 0 and 1, the busy lane 1 in row 2 and the
        // free lane 3 in row 3. The clicks below count on those numbers.
        devices.set({target(QStringLiteral("03"), 3), server(QStringLiteral("B")),
                     target(QStringLiteral("01"), 1, true, true), server(QStringLiteral("A"))});
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
        // Rows arrive after the sheet has opened, so the test waits for the last of the four
        // before reading any of them.
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow3")));
        const QStringList expected{QStringLiteral("Server"), QStringLiteral("Server"),
                                   QStringLiteral("Lane 1"), QStringLiteral("Lane 3")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(
                rig.item(QStringLiteral("deviceSearchRow%1").arg(i))->property("title").toString(),
                expected[i]);
        }
        QQuickItem* busy = rig.item(QStringLiteral("deviceSearchRow2"));
        QCOMPARE(busy->property("trailing").toString(), QStringLiteral("inUse"));
        QVERIFY(rig.visibleTexts().contains(QStringLiteral("In use")));
        // This target can blink, so the bulb is hidden only because the target is busy. The button
        // item still exists in the row and is merely invisible.
        QVERIFY(!busy->findChild<QQuickItem*>(QStringLiteral("bulbButton"))->isVisible());

        auto& connection = provideDeviceConnectionHolder(rig.registry);
        rig.click(busy);
        // Nothing is expected to happen, so there is no change to wait for. One more frame gives
        // an unwanted reaction the chance to show before the checks.
        rig.nextFrame();
        QCOMPARE(rig.openSheets(), 1);
        QVERIFY(std::holds_alternative<NoDevice>(connection.state()));

        rig.click(rig.item(QStringLiteral("deviceSearchRow3")));
        QTRY_COMPARE(rig.openSheets(), 0);
        QTRY_VERIFY(!std::holds_alternative<NoDevice>(connection.state()));
        // NoDevice has no info member, so the compile-time branch is needed for the visitor to
        // build for every state. The pointer refers into the visited state and is read before the
        // disconnect below changes it.
        const auto* picked = std::visit(
            [](const auto& state) -> const TavikDeviceInfo* {
                if constexpr (std::is_same_v<std::decay_t<decltype(state)>, NoDevice>) {
                    return nullptr;
                } else {
                    return &state.info;
                }
            },
            connection.state());
        QVERIFY(picked && std::holds_alternative<IpDeviceInfo>(*picked));
        QCOMPARE(std::get<IpDeviceInfo>(*picked).serialNumber, QStringLiteral("03"));
        // The search stops with its sheet.
        QTRY_VERIFY(std::holds_alternative<DeviceSearchStopped>(
            provideDeviceListHolder(rig.registry).state()));
        // Disconnecting does not finish at once, so the test waits for NoDevice before the rig and
        // the device source are destroyed.
        connection.add(DisconnectDevice{});
        QTRY_VERIFY(std::holds_alternative<NoDevice>(connection.state()));
    }

    // A lane server's row opens its lanes over a connection of the sheet's own; dismissing
    // the lane sheet keeps the search open and lets that connection go. Picking a lane
    // connects it: the device sheet then shows the lane "Connected" only once it is ready.
    void laneSheet() {
        // Lane 1 has one device that starts out disconnected, which keeps the lane from becoming
        // ready until the end of the test. Lane 2 has no devices but is still listed.
        sim::LaneServerSimulator laneServer(
            {sim::SimLane{1,
                          {sim::SimLaneDevice{QStringLiteral("A1"), QStringLiteral("RealShot"),
                                              QStringLiteral("ETarget"), false}}},
             sim::SimLane{2, {}}});
        // The server has to listen before its port can be read and announced in the made-up record
        // below.
        QVERIFY(laneServer.listen(QHostAddress(QHostAddress::LocalHost)));
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        devices.set({server(QStringLiteral("Range"), laneServer.serverPort())});
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow0")));
        rig.click(rig.item(QStringLiteral("deviceSearchRow0")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("laneSheet")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("laneRow1")), 5000);
        QCOMPARE(rig.item(QStringLiteral("laneRow0"))->property("title").toString(),
                 QStringLiteral("Lane 1"));
        // No device has been picked yet, so the one client is the lane sheet's own connection.
        QCOMPARE(laneServer.clientCount(), 1);

        rig.key(Qt::Key_Escape);
        // Escape closes only the top sheet, so the count goes from two to one and the search stays
        // underneath.
        QTRY_COMPARE(rig.openSheets(), 1);
        QVERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
        QTRY_COMPARE(laneServer.clientCount(), 0);

        // Again, and this time pick lane 1.
        rig.click(rig.item(QStringLiteral("deviceSearchRow0")));
        rig.settleSheets();
        QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("laneRow0")), 5000);
        rig.click(rig.item(QStringLiteral("laneRow0")));
        // Picking a lane closes both the lane sheet and the search sheet below it.
        QTRY_COMPARE(rig.openSheets(), 0);
        auto& connection = provideDeviceConnectionHolder(rig.registry);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::holds_alternative<DeviceConnectedNotReady>(connection.state()), 10000);
        // The picked device is made of the server's endpoint, the number of the lane and the
        // server's name as the search reported it.
        QCOMPARE(std::get<DeviceConnectedNotReady>(connection.state()).info,
                 TavikDeviceInfo(SecondaryEtDeviceInfo{
                     Endpoint{QHostAddress(QHostAddress::LocalHost), laneServer.serverPort()}, 1,
                     QStringLiteral("Range")}));
        // The sheet's connection and that of the picked lane may overlap for a moment, so the
        // count is waited for. One client left means the sheet's connection has gone.
        QTRY_COMPARE(laneServer.clientCount(), 1);

        // With a device connected, the same tab opens the device sheet instead of the search.
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSheet")));
        // The rows are read anew on every call, so the waiting comparisons below see updates. Only
        // value rows are collected: the six lines of a lane less its two headings give four
        // values.
        const auto statuses = [&] {
            QStringList values;
            for (QQuickItem* row : rig.items(QStringLiteral("deviceInfoRow"))) {
                values << row->property("value").toString();
            }
            return values;
        };
        QTRY_COMPARE(statuses(),
                     (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("Connected"),
                                  QStringLiteral("1"), QStringLiteral("Not Connected")}));
        // The change is made on the server while the sheet is open. Only the last value may follow
        // it; the server's own status stays as it was.
        QVERIFY(laneServer.setDeviceConnected(1, QStringLiteral("A1"), true));
        QTRY_COMPARE(statuses(),
                     (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("Connected"),
                                  QStringLiteral("1"), QStringLiteral("Connected")}));
    }

    // A lane server that cannot be reached has no lanes to offer.
    void laneSheetWithoutServer() {
        quint16 port = 0;
        {
            // The server lives only in this block. Its port is noted while it listens, and leaving
            // the block destroys it, so nothing answers there when the sheet connects.
            sim::LaneServerSimulator gone({});
            QVERIFY(gone.listen(QHostAddress(QHostAddress::LocalHost)));
            port = gone.serverPort();
        }
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        devices.set({server(QStringLiteral("Gone"), port)});
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow0")));
        rig.click(rig.item(QStringLiteral("deviceSearchRow0")));
        rig.settleSheets();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.item(QStringLiteral("laneSheetMessage"))->property("text").toString(),
            QStringLiteral("Lanes wasn't found"), 8000);
        // The message alone is not enough: the busy sign must be gone too, which shows that the
        // sheet has stopped waiting for lanes.
        QVERIFY(!rig.item(QStringLiteral("laneSheet"))
                     ->findChild<QQuickItem*>(QStringLiteral("sheetBusy"))
                     ->isVisible());
    }

    // "Search for a New Target" with a target connected lets it go, closes the device sheet
    // and opens the search; the texts follow the language.
    void searchForNewTarget() {
        Rig rig;
        // The constructor connects the target straight through the connection holder and waits for
        // it to be ready, so no search is involved. It keeps a reference to the rig and so has to
        // come after it.
        uitest::SimulatedTarget target(rig);
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSheet")));
        QVERIFY(rig.visibleTexts().contains(QStringLiteral("TAVIK_0011AABBCCDDEEFF")));
        QVERIFY(rig.visibleTexts().contains(QStringLiteral("Connected")));

        // The sheet stays open during the switch, so its texts have to change in place. On failure
        // the visible texts are printed, joined by a bar.
        rig.app().settings()->chooseLanguage(QStringLiteral("ru"));
        QTRY_VERIFY2(rig.visibleTexts().contains(QStringLiteral("Подключено")),
                     qPrintable(rig.visibleTexts().join(QLatin1Char('|'))));
        QVERIFY(rig.visibleTexts().contains(QStringLiteral("Найти новое устройство")));
        // The language goes back to English before the test goes on, and the waiting check
        // confirms that the open sheet follows this change as well.
        rig.app().settings()->chooseLanguage(QStringLiteral("en"));
        QTRY_VERIFY(rig.visibleTexts().contains(QStringLiteral("Search for a New Target")));

        rig.click(rig.item(QStringLiteral("searchNewTargetRow")));
        QTRY_VERIFY(
            std::holds_alternative<NoDevice>(provideDeviceConnectionHolder(rig.registry).state()));
        // The old sheet is waited out before the sheets are counted, so the count of one below can
        // only be the search sheet.
        QTRY_VERIFY(!rig.item(QStringLiteral("deviceSheet")));
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
        QCOMPARE(rig.openSheets(), 1);
        QTRY_VERIFY(std::holds_alternative<DeviceSearchRunning>(
            provideDeviceListHolder(rig.registry).state()));
        rig.key(Qt::Key_Escape);
        QTRY_VERIFY(std::holds_alternative<DeviceSearchStopped>(
            provideDeviceListHolder(rig.registry).state()));
    }
};

// The generated moc file is included after this because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(TestDeviceSheets)
#include "test_device_sheets.moc"
