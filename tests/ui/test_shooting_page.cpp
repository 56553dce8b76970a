// The shooting page driven as a user drives it: keys, the corner panes, the practice menu and
// the exercise sheet, with a simulated target on loopback delivering the shots.

#include <QTest>

#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "session/session_holder.h"
#include "shooting_rig.h"
#include "ui/holder_providers.h"
#include "ui/list_sheet_item.h"
#include "ui/shooting/corner_pane_model.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shot_list_model.h"
#include "ui_rig.h"

using namespace tavik;
using uitest::Rig;

namespace {

ShootingPageModel& pageOf(Rig& rig) {
    return *rig.app().shooting();
}

// Sighting shots, the match started, then match shots; the last shot in focus.
void shootMatch(Rig& rig, uitest::SimulatedTarget& target, int sighting, int match) {
    target.fireGroup(sighting, 8);
    provideSessionHolder(rig.registry).add(StartMatch{});
    QTRY_VERIFY(provideSessionHolder(rig.registry).state().session->isMatch);
    target.fireGroup(match, 8);
}

}  // namespace

class TestShootingPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Home, End and the arrows move the focus; the page shows the focused shot's series, with
    // the sighting marker and only the score pane while it is the sighting series.
    void keysMoveTheFocusAndTheShownSeries() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        shootMatch(rig, target, 3, 2);
        ShootingPageModel& page = pageOf(rig);
        ShotListModel& list = *rig.app().shotList();
        QTRY_COMPARE(page.shownSeriesIndex(), 1);
        QVERIFY(!page.sightingMarkerVisible());
        QVERIFY(page.seriesPane()->visible());
        const int lastRow = list.currentRow();

        rig.key(Qt::Key_Home);
        QTRY_COMPARE(page.shownSeriesIndex(), 0);
        QVERIFY(page.sightingMarkerVisible());
        QVERIFY(page.scorePane()->visible());
        QVERIFY(!page.seriesPane()->visible());
        QVERIFY(!rig.item(QStringLiteral("seriesPane")));
        QCOMPARE(list.currentRow(), 1);

        rig.key(Qt::Key_Down);
        QTRY_COMPARE(list.currentRow(), 2);
        rig.key(Qt::Key_End);
        QTRY_COMPARE(list.currentRow(), lastRow);
        QCOMPARE(page.shownSeriesIndex(), 1);
        rig.key(Qt::Key_Up);
        QTRY_COMPARE(list.currentRow(), lastRow - 1);
        QVERIFY(rig.item(QStringLiteral("seriesPane")));
    }

    // Four taps on the series pane go round its four modes back to the first.
    void fourTapsOnTheSeriesPaneReturnToItsFirstMode() {
        Rig rig;
        uitest::SimulatedTarget target(rig);
        shootMatch(rig, target, 1, 1);
        CornerPaneModel& pane = *pageOf(rig).seriesPane();
        QTRY_VERIFY(rig.item(QStringLiteral("seriesPane")));
        QCOMPARE(pane.modeCount(), 4);
        const int first = pane.modeIndex();
        for (int tap = 1; tap <= 4; ++tap) {
            rig.click(rig.item(QStringLiteral("seriesPane")));
            QTRY_COMPARE(pane.modeIndex(), (first + tap) % 4);
        }
        QCOMPARE(pane.modeIndex(), first);
    }

    // The title opens the practice menu; "Event" hands over to the exercise sheet, which
    // marks the current face; picking another face starts a session on it.
    void exerciseSheetMarksTheCurrentFace() {
        Rig rig;
        ShootingPageModel& page = pageOf(rig);
        QTRY_VERIFY(page.hasSession());
        const QString current = page.exerciseNames().value(page.currentExerciseIndex());
        QVERIFY(!current.isEmpty());
        QVERIFY(page.headerTitle().contains(current));

        rig.click(rig.item(QStringLiteral("headerTitle")));
        rig.settleSheets();
        QCOMPARE(rig.openSheets(), 1);
        rig.click(rig.item(QStringLiteral("listSheetRow1")));
        QTRY_COMPARE(rig.item(QStringLiteral("listSheet"))->property("items").toList().size(),
                     page.exerciseNames().size());
        rig.settleSheets();
        QCOMPARE(rig.openSheets(), 1);
        const QVariantList items =
            rig.item(QStringLiteral("listSheet"))->property("items").toList();
        QStringList selected;
        for (const QVariant& item : items) {
            if (item.value<ListSheetItem>().selected) {
                selected << item.value<ListSheetItem>().label;
            }
        }
        QCOMPARE(selected, QStringList{current});

        const int other = page.currentExerciseIndex() == 0 ? 1 : 0;
        rig.click(rig.item(QStringLiteral("listSheetRow%1").arg(other)));
        QTRY_COMPARE(page.currentExerciseIndex(), other);
        QTRY_COMPARE(rig.openSheets(), 0);
        QVERIFY(page.headerTitle().contains(page.exerciseNames().value(other)));
    }

    // The start-match button shows while sighting, but never for a lane of a lane server,
    // whose server starts the match; the lane device's title opens no practice menu.
    void noStartMatchButtonForALane() {
        Rig rig;
        QTRY_VERIFY(pageOf(rig).hasSession());
        QTRY_VERIFY(rig.item(QStringLiteral("startMatchButton")));
        QVERIFY(rig.item(QStringLiteral("headerExpandIcon")));

        // A lane whose server is not there: the record is current all the same.
        provideDeviceConnectionHolder(rig.registry)
            .add(ConnectDevice{tavik::test::laneRecord(9, 3)});
        QTRY_VERIFY(!rig.item(QStringLiteral("startMatchButton")));
        QVERIFY(!rig.item(QStringLiteral("headerExpandIcon")));
        QVERIFY(pageOf(rig).headerTitle().startsWith(QStringLiteral("Lane 3 - ")));
        rig.click(rig.item(QStringLiteral("headerTitle")));
        QCOMPARE(rig.openSheets(), 0);
    }
};

QTEST_MAIN(TestShootingPage)
#include "test_shooting_page.moc"
