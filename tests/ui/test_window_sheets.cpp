// The sheets and the names in the window under real input: the keyboard alone picks a device,
// the device search says what it is doing, the bulb blinks a target without picking it, and
// names that come from the network are shown as the characters they are.

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/state_holder.h"
#include "device_list_fixture.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "simulator/lane_server.h"
#include "ui/devices/device_sheet_models.h"
#include "ui/holder_providers.h"
#include "ui/notification_model.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/side_bar_model.h"
#include "ui_rig.h"
#include "window_input.h"

using namespace tavik;
using uitest::MadeUpDevices;
using uitest::Rig;

namespace {

// Whether `item` lies within the top sheet.
bool inTopSheet(const Rig& rig, QQuickItem* item) {
    const QVariantList stack = rig.item(QStringLiteral("sheetHost"))->property("stack").toList();
    if (stack.isEmpty() || !item) {
        return false;
    }
    auto* top = stack.last().value<QQuickItem*>();
    return top && top->isAncestorOf(item);
}

QString focusedName(const Rig& rig) {
    QQuickItem* focused = rig.window()->activeFocusItem();
    return focused ? focused->objectName() : QString();
}

// Tab until an item of that name has the focus; false when it never does.
bool tabTo(const Rig& rig, const QString& name, int most = 40) {
    for (int i = 0; i < most; ++i) {
        if (focusedName(rig) == name) {
            return true;
        }
        rig.key(Qt::Key_Tab);
    }
    return false;
}

// Every holder event of the device list, as the holders trace it.
class ListEvents : public HolderObserver {
public:
    ListEvents() : m_before(HolderObserver::installed()) { HolderObserver::install(this); }
    ~ListEvents() override { HolderObserver::install(m_before); }
    void onEvent(const QString& holder, const QString& event) override {
        if (holder.contains(QStringLiteral("DeviceList"))) {
            events << event;
        }
    }
    QStringList events;

private:
    HolderObserver* m_before;
};

// A web server on loopback that only notes the paths asked for.
class Listener {
public:
    Listener() {
        QVERIFY(m_server.listen(QHostAddress(QHostAddress::LocalHost)));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QList<QByteArray> words = socket->readAll().split(' ');
                    paths << QString::fromLatin1(words.value(1));
                    socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    [[nodiscard]] QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    QStringList paths;

private:
    QTcpServer m_server;
};

}  // namespace

class TestWindowSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With the keyboard alone: Tab to the device tab, Return opens the search; the focus is in
    // the sheet and Tab stays within it; Return on a target's row picks it, and the focus goes
    // back to the device tab.
    void keyboardAlonePicksADevice() {
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        devices.set({uitest::madeUpTarget(QStringLiteral("0011AABBCCDD0001"), 1),
                     uitest::madeUpTarget(QStringLiteral("0011AABBCCDD0002"), 2)});
        QVERIFY(tabTo(rig, QStringLiteral("deviceTab")));
        rig.key(Qt::Key_Return);
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow1")));
        QVERIFY(inTopSheet(rig, rig.window()->activeFocusItem()));

        QStringList walked;
        for (int i = 0; i < 8; ++i) {
            rig.key(Qt::Key_Tab);
            QVERIFY2(inTopSheet(rig, rig.window()->activeFocusItem()),
                     qPrintable(QStringLiteral("Tab left the sheet for ") + focusedName(rig)));
            walked << focusedName(rig);
        }
        QVERIFY(walked.contains(QStringLiteral("deviceSearchRow0")));
        QVERIFY(walked.contains(QStringLiteral("deviceSearchRow1")));
        for (int i = 0; i < 8; ++i) {
            rig.window()->activeFocusItem();
            QTest::keyClick(rig.window(), Qt::Key_Tab, Qt::ShiftModifier);
            QVERIFY(inTopSheet(rig, rig.window()->activeFocusItem()));
        }

        QVERIFY(tabTo(rig, QStringLiteral("deviceSearchRow1"), 10));
        rig.key(Qt::Key_Space);
        QTRY_COMPARE(rig.openSheets(), 0);
        auto& connection = provideDeviceConnectionHolder(rig.registry);
        QTRY_VERIFY(!std::holds_alternative<NoDevice>(connection.state()));
        QTRY_COMPARE(focusedName(rig), QStringLiteral("deviceTab"));
        connection.add(DisconnectDevice{});
        QTRY_VERIFY(std::holds_alternative<NoDevice>(connection.state()));
    }

    // A list sheet's rows take Tab and Return: the practice menu's restart by keyboard.
    void listSheetRowsByKeyboard() {
        Rig rig;
        QTRY_VERIFY(rig.app().shooting() && rig.app().shooting()->hasSession());
        QVERIFY(tabTo(rig, QStringLiteral("headerTitle")));
        rig.key(Qt::Key_Return);
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("listSheet")));
        QVERIFY(tabTo(rig, QStringLiteral("listSheetRow1"), 5));
        rig.key(Qt::Key_Return);
        // The exercise sheet follows.
        QTRY_COMPARE(rig.item(QStringLiteral("listSheet"))->property("items").toList().size(),
                     rig.app().shooting()->exerciseNames().size());
        rig.key(Qt::Key_Escape);
        QTRY_COMPARE(rig.openSheets(), 0);
        QTRY_COMPARE(focusedName(rig), QStringLiteral("headerTitle"));
    }

    // The search with nothing found says where it looks at once, and after a while what to
    // check; without a network to search on it says so at once and does not spin.
    void searchWithNothingFound() {
        {
            Rig rig({1280, 800}, {}, [](StartupOptions& options) {
                options.searchInterfaces = [] {
                    return QList<SearchInterface>{
                        SearchInterface{QStringLiteral("lo"), {QHostAddress::LocalHost}}};
                };
            });
            rig.click(rig.item(QStringLiteral("deviceTab")));
            rig.settleSheets();
            QQuickItem* status = rig.item(QStringLiteral("deviceSearchStatusText"));
            QVERIFY(status);
            QCOMPARE(status->property("text").toString(),
                     QStringLiteral("Looking for targets and lane servers on lo (127.0.0.1)"));
            QVERIFY(rig.item(QStringLiteral("sheetBusy")));
            QVERIFY(!rig.item(QStringLiteral("deviceSearchHint")));
            QTRY_VERIFY_WITH_TIMEOUT(rig.item(QStringLiteral("deviceSearchHint")),
                                     DeviceSearchModel::kHintDelayMs + 10000);
            const QString hint =
                rig.item(QStringLiteral("deviceSearchHint"))->property("text").toString();
            QVERIFY2(hint.contains(QStringLiteral("switched on")) &&
                         hint.contains(QStringLiteral("same network")) &&
                         hint.contains(QStringLiteral("UDP port 5002")),
                     qPrintable(hint));
            // Inside the sheet, above its bottom edge.
            QQuickItem* panel = rig.item(QStringLiteral("sheetPanel"));
            QQuickItem* shown = rig.item(QStringLiteral("deviceSearchHint"));
            QVERIFY(shown->mapToItem(panel, QPointF(0, shown->height())).y() <= panel->height());
        }
        {
            Rig rig;  // quiet options: no interface to search on
            rig.click(rig.item(QStringLiteral("deviceTab")));
            rig.settleSheets();
            QQuickItem* status = rig.item(QStringLiteral("deviceSearchStatusText"));
            QVERIFY(status);
            QVERIFY(status->property("text").toString().startsWith(
                QStringLiteral("No network to search on")));
            QVERIFY(!rig.item(QStringLiteral("sheetBusy")));
        }
    }

    // The bulb blinks the target's backlight: the row is not picked and the sheet stays.
    void bulbBlinksWithoutPicking() {
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        // Start-up installs its own observer; the device list's holder comes with the search.
        ListEvents events;
        devices.set({uitest::madeUpTarget(QStringLiteral("0011AABBCCDD0001"), 1, false, true)});
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow0")));
        QQuickItem* bulb = rig.item(QStringLiteral("deviceSearchRow0"))
                               ->findChild<QQuickItem*>(QStringLiteral("bulbButton"));
        QVERIFY(bulb && bulb->isVisible());
        rig.click(bulb);
        QTRY_COMPARE(events.events.filter(QStringLiteral("BlinkBacklight(")).size(), 1);
        QVERIFY(events.events.filter(QStringLiteral("BlinkBacklight("))
                    .first()
                    .contains(QStringLiteral("0011AABBCCDD0001")));
        rig.nextFrame();
        QCOMPARE(rig.openSheets(), 1);
        QVERIFY(
            std::holds_alternative<NoDevice>(provideDeviceConnectionHolder(rig.registry).state()));
    }

    // The logo's five taps save the log: the bar says where, offers "Show" and goes after
    // 10 s; where nothing can be written the bar says the export failed.
    void logExportThroughTheLogo() {
        Rig rig;
        qint64 now = 0;
        SideBarModel& sideBar = *rig.app().sideBar();
        sideBar.setClock([&now] { return now; });
        QSignalSpy finished(&sideBar, &SideBarModel::exportFinished);
        const auto fiveTaps = [&] {
            for (int i = 0; i < 5; ++i) {
                now += 200;
                rig.click(rig.item(QStringLiteral("logo")));
            }
        };

        fiveTaps();
        QTRY_COMPARE(finished.count(), 1);
        QElapsedTimer shown;
        shown.start();
        QVERIFY(QFile::exists(finished.first().first().toString()));
        QVERIFY(rig.item(QStringLiteral("notificationAction")));
        QCOMPARE(rig.item(QStringLiteral("notificationAction"))->property("visible").toBool(),
                 true);
        QVERIFY(rig.visibleTexts().contains(QStringLiteral("Show")));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.item(QStringLiteral("notificationText")), 20000);
        // Load only makes a timer late, never early.
        QVERIFY2(shown.elapsed() >= NotificationModel::kShownMs - 1000,
                 qPrintable(QString::number(shown.elapsed())));

        // A home where nothing can be written, not even by root.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/proc/self");
        fiveTaps();
        QTRY_COMPARE(finished.count(), 2);
        qputenv("HOME", home);
        QVERIFY(finished.last().first().toString().isEmpty());
        QQuickItem* text = rig.item(QStringLiteral("notificationText"));
        QVERIFY(text);
        QVERIFY2(text->property("text").toString().startsWith(QStringLiteral("Error")),
                 qPrintable(text->property("text").toString()));
        QVERIFY(!rig.item(QStringLiteral("notificationAction")));
    }

    // A lane server sends a shooter name with markup and an image address, and a target's
    // serial carries one too: the header and the search row show the characters as sent, and
    // nothing is asked of that address. A text of Qt's automatic format in the same window asks
    // for its image: the address is reachable, and the program's texts did not use it.
    void namesFromTheNetworkAreShownAsSent() {
        Listener web;
        sim::LaneServerSimulator laneServer(
            {sim::SimLane{1, {sim::SimLaneDevice{QStringLiteral("A1")}}}});
        QVERIFY(laneServer.listen(QHostAddress(QHostAddress::LocalHost)));
        MadeUpDevices devices;
        Rig rig({1280, 800}, {}, [&](StartupOptions& options) {
            options.extraDiscoverySources.push_back(&devices);
        });
        QTRY_VERIFY(rig.app().shooting() && rig.app().shooting()->hasSession());
        auto& connection = provideDeviceConnectionHolder(rig.registry);
        connection.add(ConnectDevice{SecondaryEtDeviceInfo{
            Endpoint{QHostAddress(QHostAddress::LocalHost), laneServer.serverPort()}, 1,
            QStringLiteral("Range")}});
        QTRY_VERIFY_WITH_TIMEOUT(laneServer.registeredCount(1) == 1, 10000);

        const QString name =
            QStringLiteral("<img src=\"%1\">").arg(web.url(QStringLiteral("/shooter.png")));
        const QString surname = QStringLiteral("<font size=7>Berg</font>");
        QVERIFY(laneServer.sendSetBib(1, 12, name, surname) > 0);
        const QString shown = QStringLiteral("12 ") + surname + QStringLiteral(" ") + name;
        const auto labelText = [&rig] {
            QQuickItem* label = rig.item(QStringLiteral("shooterLabel"));
            return label ? label->property("text").toString() : QString();
        };
        QTRY_COMPARE(labelText(), shown);
        QQuickItem* label = rig.item(QStringLiteral("shooterLabel"));
        // One line of the header's height, not a picture or a seven-size font.
        QVERIFY(label->property("contentHeight").toReal() < 30);
        // Right of the open panel, not under it.
        QQuickItem* panel = rig.item(QStringLiteral("shotListPanel"));
        QVERIFY(panel && panel->width() == 280);
        QVERIFY(label->mapToScene(QPointF(0, 0)).x() >=
                panel->mapToScene(QPointF(panel->width(), 0)).x());
        // Shown whole: the header is wide enough for all of it.
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        QVERIFY2(label->width() >= metrics.horizontalAdvance(shown) - 1,
                 qPrintable(QStringLiteral("%1 px for %2 px of text")
                                .arg(label->width())
                                .arg(metrics.horizontalAdvance(shown))));

        devices.set({uitest::madeUpTarget(
            QStringLiteral("<img src=\"%1\">").arg(web.url(QStringLiteral("/serial.png"))), 1)});
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        if (!rig.item(QStringLiteral("deviceSearchSheet"))) {
            // The lane's device sheet first: it hands over to the search.
            QTRY_VERIFY(rig.item(QStringLiteral("deviceSheet")));
            rig.key(Qt::Key_Escape);
            QTRY_COMPARE(rig.openSheets(), 0);
            connection.add(DisconnectDevice{});
            QTRY_VERIFY(std::holds_alternative<NoDevice>(connection.state()));
            rig.click(rig.item(QStringLiteral("deviceTab")));
            rig.settleSheets();
        }
        QTRY_VERIFY(rig.item(QStringLiteral("deviceSearchRow0")));
        QVERIFY(rig.visibleTexts()
                    .join(QLatin1Char('\n'))
                    .contains(web.url(QStringLiteral("/serial.png"))));

        // The control: Qt's automatic format fetches the image of the same kind of text.
        QQmlComponent control(&rig.root->engine());
        control.setData(QStringLiteral("import QtQuick\nText { text: '<img src=\"%1\">' }")
                            .arg(web.url(QStringLiteral("/control.png")))
                            .toUtf8(),
                        QUrl());
        std::unique_ptr<QObject> text(control.create());
        QVERIFY2(text, qPrintable(control.errorString()));
        qobject_cast<QQuickItem*>(text.get())->setParentItem(rig.window()->contentItem());
        QTRY_VERIFY_WITH_TIMEOUT(web.paths.contains(QStringLiteral("/control.png")), 10000);
        rig.nextFrame();
        QCOMPARE(web.paths, QStringList{QStringLiteral("/control.png")});
    }
};

QTEST_MAIN(TestWindowSheets)
#include "test_window_sheets.moc"
