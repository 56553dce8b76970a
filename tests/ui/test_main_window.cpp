// The window: the logo's hidden export, the device tab, the sheets and the settings sheet,
// driven through the items a user touches.

#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "devices/device_list_holder.h"
#include "session/session_holder.h"
#include "settings/preference_keys.h"
#include "settings/settings_holder.h"
#include "settings/window_geometry.h"
#include "simulator/target_simulator.h"
#include "ui/holder_providers.h"
#include "ui/notification_model.h"
#include "ui/side_bar_model.h"
#include "ui/theme_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

QColor colourOf(QQuickItem* item) {
    return item->property("color").value<QColor>();
}

QVariantMap listItem(const QString& label, bool selected = false) {
    return {{QStringLiteral("label"), label},
            {QStringLiteral("icon"), QString()},
            {QStringLiteral("selected"), selected}};
}

// Opens a text-only list sheet through the window's sheet host, as the screens do.
bool openTextList(QQuickItem* host, const QString& title, const QVariantList& items) {
    QVariant sheet;
    return QMetaObject::invokeMethod(host, "openList", Q_RETURN_ARG(QVariant, sheet),
                                     Q_ARG(QVariant, title), Q_ARG(QVariant, items),
                                     Q_ARG(QVariant, QStringLiteral("textOnly")),
                                     Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
}

QString storedPreference(const Rig& rig, const QString& key) {
    return QSettings(rig.options().preferencesFile, QSettings::IniFormat).value(key).toString();
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Five taps, each less than a second after the one before, save the log; a gap of a second
    // starts the count again. On a fresh account, without a documents folder, the log makes it.
    void logoGestureSavesTheLog() {
        Rig rig;
        const QString documents = QDir(rig.home()).filePath(QStringLiteral("Documents"));
        QVERIFY(QDir(documents).removeRecursively());
        qint64 now = 0;
        SideBarModel& sideBar = *rig.app().sideBar();
        sideBar.setClock([&now] { return now; });
        QSignalSpy finished(&sideBar, &SideBarModel::exportFinished);
        QQuickItem* logo = rig.item(QStringLiteral("logo"));
        QVERIFY(logo);

        for (int i = 0; i < 4; ++i) {
            now += 100;
            rig.click(logo);
        }
        now += 1001;
        rig.click(logo);
        // The export would show its first notification at once.
        QVERIFY(!rig.app().notifications()->shown());
        QCOMPARE(finished.count(), 0);

        for (int i = 0; i < 4; ++i) {
            now += 999;
            rig.click(logo);
        }
        QTRY_COMPARE(finished.count(), 1);
        const QString path = finished.first().first().toString();
        QCOMPARE(QFileInfo(path).absolutePath(), documents);
        QVERIFY(QFile::exists(path));
        QCOMPARE(rig.app().notifications()->text(), QStringLiteral("File Saved As: ") + path);
        QCOMPARE(rig.app().notifications()->actionLabel(), QStringLiteral("Show"));
        QVERIFY(rig.item(QStringLiteral("notificationAction")));
    }

    // A stored target that is switched off is looked up for as long as the program runs: the
    // tab's centre breathes meanwhile, and the window draws a frame when the breath turns, not
    // continuously between turns.
    void waitingForAMissingTargetDrawsOnlyTheBreath() {
        Rig rig({1280, 800}, [](PreferencesStore& store) {
            // Port 1 on loopback: nothing listens there.
            QCoro::waitFor(store.setString(PreferenceKeys::lastDevice,
                                           deviceInfoToJsonText(test::targetRecord(1))));
        });
        QTRY_VERIFY(rig.app().sideBar()->deviceConnecting());
        QQuickItem* centre = rig.item(QStringLiteral("deviceTabCenter"));
        QVERIFY(centre);
        // A shorter rest than the window's, so that the test waits less; what counts here is
        // that nothing is drawn between the turns.
        QObject* breath = rig.window()->findChild<QObject*>(QStringLiteral("deviceTabBreath"));
        QVERIFY(breath);
        QVERIFY(breath->setProperty("rest", 2000));
        // Two turns of the breath: dim, then bright again.
        QTRY_VERIFY_WITH_TIMEOUT(centre->opacity() < 0.5, 10000);
        int frames = 0;
        QObject::connect(rig.window(), &QQuickWindow::frameSwapped, centre,
                         [&frames] { ++frames; });
        QTRY_COMPARE_WITH_TIMEOUT(centre->opacity(), 1.0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(centre->opacity() < 0.5, 10000);
        rig.nextFrame();
        QVERIFY2(frames <= 4, qPrintable(QStringLiteral("%1 frames for two turns").arg(frames)));
        QVERIFY(rig.app().sideBar()->deviceConnecting());
    }

    // The device tab's centre: error without a ready device, success once the device is ready.
    // With no device a tap starts the search and opens its sheet; Esc closes the sheet and
    // stops the search.
    void deviceTab() {
        Rig rig;
        // The window asks for the connection holder (the device tab) and the session holder
        // (the shooting page) at once; the device list only when the search starts.
        QVERIFY(rig.registry.isBuilt<DeviceConnectionHolder>());
        QVERIFY(rig.registry.isBuilt<SessionHolder>());
        QVERIFY(!rig.registry.isBuilt<DeviceListHolder>());
        QQuickItem* centre = rig.item(QStringLiteral("deviceTabCenter"));
        QVERIFY(centre);
        ThemeModel& theme = *rig.app().theme();
        QCOMPARE(colourOf(centre), theme.error());

        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSearchSheet")));
        auto& list = provideDeviceListHolder(rig.registry);
        QTRY_VERIFY(std::holds_alternative<DeviceSearchRunning>(list.state()));
        rig.key(Qt::Key_Escape);
        QTRY_COMPARE(rig.openSheets(), 0);
        QTRY_VERIFY(std::holds_alternative<DeviceSearchStopped>(list.state()));

        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        provideDeviceConnectionHolder(rig.registry)
            .add(ConnectDevice{tavik::test::targetRecord(target.tcpPort())});
        QTRY_VERIFY_WITH_TIMEOUT(rig.app().sideBar()->deviceReady(), 10000);
        QTRY_COMPARE(colourOf(centre), theme.success());

        // With a device the tab opens the device sheet instead of the search.
        rig.click(rig.item(QStringLiteral("deviceTab")));
        rig.settleSheets();
        QVERIFY(rig.item(QStringLiteral("deviceSheet")));
        QVERIFY(!rig.item(QStringLiteral("deviceSearchSheet")));
    }

    // A list sheet is exactly title bar + rows + bottom inset high, never higher than the
    // window less 50 px; a tap on a row hands the row to the action.
    void listSheetHeight() {
        Rig rig({1000, 700});
        QQuickItem* host = rig.item(QStringLiteral("sheetHost"));
        const QVariantList items{listItem(QStringLiteral("One")),
                                 listItem(QStringLiteral("Two"), true),
                                 listItem(QStringLiteral("Three"))};
        QVERIFY(openTextList(host, QStringLiteral("Three"), items));
        rig.settleSheets();
        QQuickItem* panel = rig.item(QStringLiteral("sheetPanel"));
        QVERIFY(panel);
        QCOMPARE(panel->height(), 56.0 + 3 * 48.0 + 24.0);
        QCOMPARE(panel->y() + panel->height(), 700.0);
        QCOMPARE(panel->width(), 375.0);

        // Dragging the title bar down far enough closes the sheet.
        const QPoint grip = panel->mapToScene(QPointF(panel->width() / 2, 20)).toPoint();
        QTest::mousePress(rig.window(), Qt::LeftButton, {}, grip);
        for (int dy = 20; dy <= 160; dy += 20) {
            QTest::mouseMove(rig.window(), grip + QPoint(0, dy));
            if (dy == 40) {
                QTRY_VERIFY(rig.item(QStringLiteral("sheet"))->property("dragOffset").toReal() > 0);
            }
        }
        QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, grip + QPoint(0, 160));
        QTRY_COMPARE(rig.openSheets(), 0);

        QVERIFY(openTextList(host, QStringLiteral("Three"), items));
        rig.settleSheets();
        panel = rig.item(QStringLiteral("sheetPanel"));
        rig.window()->resize(1000, 200);
        QTRY_COMPARE(panel->height(), 150.0);
        rig.window()->resize(300, 700);
        QTRY_COMPARE(panel->width(), 300.0);
    }

    // Pulling the settings list down past its top drags the whole sheet, and closes it.
    void listPulledPastItsTopDragsTheSheet() {
        Rig rig;
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        QQuickItem* row = rig.item(QStringLiteral("languageRow"));
        const QPoint start = row->mapToScene(QPointF(row->width() / 2, 10)).toPoint();
        QTest::mousePress(rig.window(), Qt::LeftButton, {}, start);
        bool dragged = false;
        for (int dy = 10; dy <= 400; dy += 10) {
            QTest::mouseMove(rig.window(), start + QPoint(0, dy), 16);
            dragged =
                dragged || rig.item(QStringLiteral("sheet"))->property("dragOffset").toReal() > 0;
        }
        QVERIFY(dragged);
        QTest::mouseRelease(rig.window(), Qt::LeftButton, {}, start + QPoint(0, 400));
        QTRY_COMPARE(rig.openSheets(), 0);
    }

    // The tile of the theme in use writes nothing; the other one switches and is stored.
    void themeTiles() {
        Rig rig;
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        auto& settings = provideSettingsHolder(rig.registry);
        QCOMPARE(settings.state().theme.type, TavikThemeType::dark);

        rig.click(rig.item(QStringLiteral("darkThemeTile")));
        QVERIFY(settings.isIdle());
        QCOMPARE(storedPreference(rig, PreferenceKeys::theme), QString());

        rig.click(rig.item(QStringLiteral("lightThemeTile")));
        QTRY_COMPARE(settings.state().theme.type, TavikThemeType::light);
        QCOMPARE(storedPreference(rig, PreferenceKeys::theme), QStringLiteral("light"));
        QTRY_COMPARE(rig.app().theme()->surface(), ThemePalette::light().surface);
        QCOMPARE(rig.openSheets(), 1);
    }

    // Choosing Russian switches every visible text at once, the settings sheet's own included,
    // and leaves the settings sheet open.
    void russianSwitchesEveryText() {
        Rig rig;
        rig.click(rig.item(QStringLiteral("settingsTab")));
        rig.settleSheets();
        const QStringList english{QStringLiteral("Settings"),     QStringLiteral("Language"),
                                  QStringLiteral("Interface"),    QStringLiteral("Theme"),
                                  QStringLiteral("Dark"),         QStringLiteral("Light"),
                                  QStringLiteral("Shot Display"), QStringLiteral("Display"),
                                  QStringLiteral("Single Shot"),  QStringLiteral("Whole Serie"),
                                  QStringLiteral("About"),        QStringLiteral("Version"),
                                  QStringLiteral("English")};
        const QStringList before = rig.visibleTexts();
        for (const char* text : {"Settings", "Language", "Interface", "Theme", "Dark", "Light",
                                 "Shot Display", "Display", "About", "Version", "English"}) {
            QVERIFY2(before.contains(QString::fromUtf8(text)), text);
        }

        rig.click(rig.item(QStringLiteral("languageRow")));
        rig.settleSheets();
        QCOMPARE(rig.openSheets(), 2);
        rig.click(rig.item(QStringLiteral("listSheetRow1")));
        QTRY_COMPARE(rig.openSheets(), 1);
        QTRY_VERIFY(rig.visibleTexts().contains(QStringLiteral("Настройки")));

        const QStringList after = rig.visibleTexts();
        for (const QString& text : english) {
            QVERIFY2(!after.contains(text), qPrintable(text));
        }
        for (const char* text :
             {"Настройки", "Язык", "Русский", "Интерфейс", "Тема", "Темная", "Светлая",
              "Отображение пробоин", "Отображение", "О программе", "Версия", "26.3.0"}) {
            QVERIFY2(after.contains(QString::fromUtf8(text)), text);
        }
        QCOMPARE(storedPreference(rig, PreferenceKeys::currentLocale), QStringLiteral("ru"));
    }

    // The window opens within its screen's available area (maximized on a small screen) and
    // keeps its frame in the preferences as it changes; the next start reads it back.
    void windowOpensWithinTheScreenAndKeepsItsFrame() {
        Rig rig({1280, 800}, [](PreferencesStore& store) {
            QCoro::waitFor(
                store.setString(PreferenceKeys::windowGeometry, QStringLiteral("40,30,700,500")));
        });
        QQuickWindow* window = rig.window();
        window->hide();
        rig.root->showPlaced();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = window->screen()->availableGeometry();
        const WindowGeometry expected =
            WindowGeometry::place(available, WindowGeometry{QRect(40, 30, 700, 500), false});
        QVERIFY(available.contains(window->geometry()));
        if (expected.maximized) {
            QTRY_VERIFY(window->windowStates() & Qt::WindowMaximized);
        } else {
            QTRY_COMPARE(window->geometry(), expected.rect);
        }

        window->showNormal();
        window->setGeometry(QRect(60, 40, 520, 460));
        QTRY_COMPARE(storedPreference(rig, PreferenceKeys::windowGeometry),
                     QStringLiteral("60,40,520,460"));
        window->showMaximized();
        QTRY_COMPARE(storedPreference(rig, PreferenceKeys::windowGeometry),
                     QStringLiteral("60,40,520,460,maximized"));
    }

    // The notification bar is 500 px wide on wide windows and keeps 20 px from the edges of
    // narrow ones.
    void notificationWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<qreal>("width");
        QTest::newRow("narrow") << 400 << 20.0 << 360.0;
        QTest::newRow("wide") << 1200 << 350.0 << 500.0;
    }
    void notificationWidth() {
        QFETCH(int, windowWidth);
        QFETCH(qreal, x);
        QFETCH(qreal, width);
        Rig rig({windowWidth, 600});
        rig.app().notifications()->show(QStringLiteral("File Saved As: /somewhere"));
        QQuickItem* bar = rig.item(QStringLiteral("notificationBar"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->x(), x);
        QCOMPARE(bar->width(), width);
        QCOMPARE(bar->y() + bar->height(), 600.0 - 24.0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
