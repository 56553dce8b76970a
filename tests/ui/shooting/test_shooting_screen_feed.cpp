/*
 * Runs the shooting page end to end: a fake device emits raw positions, the session controller and
 * holder turn them into session state, and the feed hands that state to the page and list models.
 * Commands travel the other way, from the models through the functions made by commandsFor into
 * the two holders. New state arrives some time after the call that causes it, so the test polls
 * with the QTRY macros before it reads further values. The steps build on each other: row numbers
 * and signal counts depend on the shots fired earlier.
 */
#include <qcoro/qcorotask.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "core/app_diagnostics.h"
#include "devices/device_event_source.h"
#include "session/session_controller.h"
#include "session/session_holder.h"
#include "settings/app_texts.h"
#include "settings/display_settings_holder.h"
#include "settings/display_settings_store.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "targets/catalogue.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shooting_screen_feed.h"
#include "ui/shooting/shot_list_model.h"

using namespace tavik;

namespace {

class FakeDevices : public DeviceEventSource {
public:
    EventStream<AnyShotEvent>& shotEvents() override { return m_shots; }
    EventStream<SessionControlEvent>& controlEvents() override { return m_controls; }

    void fire(double x, double y, std::int64_t time) { m_shots.emit(ShotEvent{x, y, time}); }

private:
    EventStream<AnyShotEvent> m_shots;
    EventStream<SessionControlEvent> m_controls;
};

}  // namespace

// The shooting page's view models on the real holders: shots from a device reach the shot
// list as inserted rows, and the page's commands reach the session and the display settings.
class TestShootingScreenFeed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modelsFollowTheHoldersAndDriveThem() {
        const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
        PreferencesFixture files;
        PreferencesStore preferences(files.path());
        AppDiagnostics diagnostics;
        FakeDevices devices;
        SessionController controller(devices, preferences, catalogue, diagnostics);
        SessionHolder session(controller);
        DisplaySettingsStore displayStore(preferences, catalogue.targets());
        DisplaySettingsHolder display(displayStore);

        AppTexts texts;
        // The commands act on both holders, which are declared before the models and so are
        // destroyed after them.
        const ShootingCommands commands = ShootingScreenFeed::commandsFor(session, display);
        ShootingPageModel page(texts, commands);
        ShotListModel list(texts, commands);
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ShootingScreenFeed feed(page, list);
        feed.follow(session);
        feed.follow(display);
        QVERIFY(!page.hasSession());
        QCOMPARE(page.exerciseNames().size(), static_cast<qsizetype>(catalogue.targets().size()));

        session.add(WatchSession{});
        session.add(LoadLastTarget{});
        QTRY_VERIFY(page.hasSession());
        QCOMPARE(page.currentExerciseIndex(), 0);
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(page.startMatchVisible());

        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        devices.fire(0.0, 0.0, 1);
        QTRY_COMPARE(list.rowCount(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(list.currentRow(), 1);
        // The event carries only a position and a time, so the 10.9 for a shot at the centre is
        // worked out behind the device.
        QCOMPARE(page.scorePane()->mode().values.at(0).text, QStringLiteral("10.9"));

        page.startMatch();
        QTRY_VERIFY(list.isMatch());
        QTRY_COMPARE(list.rowCount(), 5);
        QVERIFY(!page.startMatchVisible());
        devices.fire(1.0, 1.0, 2);
        devices.fire(2.0, -1.0, 3);
        // Rows 0 to 2 are the sighting header, shot and footer, row 3 is the match header, rows 4
        // and 5 its shots and row 6 its footer.
        QTRY_COMPARE(list.rowCount(), 7);
        QCOMPARE(list.currentRow(), 5);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(list.matchSeriesCount(), 1);
        QVERIFY(page.seriesPane()->visible());

        QVERIFY(page.handleKey(Qt::Key_Home));
        QTRY_COMPARE(list.currentRow(), 1);
        QCOMPARE(page.shownSeriesIndex(), 0);
        list.selectShotAt(4);
        QTRY_COMPARE(list.currentRow(), 4);
        QCOMPARE(page.shownSeriesIndex(), 1);

        page.seriesPane()->tap();
        // The tap only sends an event; the index moves from 0 once the new settings come back
        // through the feed.
        QTRY_COMPARE(page.seriesPane()->modeIndex(), 1);

        page.restart();
        // The first reset so far: a restart drops the shots, which leaves the header and footer of
        // an empty sighting series.
        QTRY_COMPARE(reset.count(), 1);
        QCOMPARE(list.rowCount(), 2);
        QVERIFY(!page.isMatch());
    }
};

QTEST_MAIN(TestShootingScreenFeed)
#include "test_shooting_screen_feed.moc"
