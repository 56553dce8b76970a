// The shooting page under real hands: mouse drags, taps, touch, the wheel and keys sent to the
// window, with the simulated target delivering the shots. Each test checks what the user sees:
// where an item is, what it shows, what a tap did.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <algorithm>

#include "settings/theme.h"
#include "targets/target_view_geometry.h"
#include "ui/face_on_screen.h"
#include "ui/target_view_item.h"
#include "ui/theme_model.h"
#include "window_fixture.h"

using namespace tavik;
using uitest::Window;

namespace {

const QString kSummary = QStringLiteral("matchSummary");

qreal summaryHeight(const Window& w) {
    return w.rig.items(kSummary).isEmpty() ? 0 : w.rig.items(kSummary).first()->height();
}

// The summary's own item, visible or not.
QQuickItem* summaryItem(const Window& w) {
    return w.window()->findChild<QQuickItem*>(kSummary);
}

// Drags the summary's grip by dy (negative: up) and lets go.
void dragSummary(Window& w, int dy) {
    QQuickItem* grip = w.item(QStringLiteral("matchSummaryGrip"));
    QVERIFY(grip);
    const QPoint from = uitest::at(grip, QPointF(grip->width() / 2, 8));
    uitest::mouseDrag(w.window(), from, from + QPoint(0, dy));
}

// The shot row in focus, as the list shows it.
QQuickItem* currentShotRow(const Window& w) {
    for (QQuickItem* row : w.rig.items(QStringLiteral("shotRow"))) {
        if (row->property("current").toBool()) {
            return row;
        }
    }
    return nullptr;
}

// The row in focus lies wholly in the list's free part: below what is pinned at the top, above
// the match summary.
bool currentRowShown(const Window& w) {
    QQuickItem* row = currentShotRow(w);
    QQuickItem* flick = w.item(QStringLiteral("shotListFlick"));
    if (!row || !flick) {
        return false;
    }
    const qreal top = row->mapToItem(flick, QPointF(0, 0)).y();
    qreal pinnedBottom = 0;
    if (QQuickItem* header = w.item(QStringLiteral("pinnedColumnHeader"))) {
        pinnedBottom = header->mapToItem(flick, QPointF(0, header->height())).y();
    } else if (QQuickItem* title = w.item(QStringLiteral("pinnedTitle"))) {
        pinnedBottom = title->mapToItem(flick, QPointF(0, title->height())).y();
    }
    return top >= pinnedBottom - 0.5 &&
           top + row->height() <= flick->height() - summaryHeight(w) + 0.5;
}

// The holder has handled every event sent to it so far (a tap's selection included).
void settle(Window& w) {
    w.frame();
    QTRY_VERIFY(w.session().isIdle());
    w.frame();
}

// The list's scroll offset once it has stopped moving (three frames alike).
qreal settledOffset(const Window& w) {
    QQuickItem* flick = w.item(QStringLiteral("shotListFlick"));
    qreal last = -1;
    int alike = 0;
    for (int frame = 0; frame < 300 && alike < 3; ++frame) {
        w.frame();
        const qreal now = flick->property("contentY").toReal();
        alike = now == last ? alike + 1 : 0;
        last = now;
    }
    return last;
}

TargetViewItem* targetView(const Window& w) {
    return qobject_cast<TargetViewItem*>(w.item(QStringLiteral("targetView")));
}

// Tab until an item of that name has the keyboard focus; null when it never does.
QQuickItem* tabTo(const Window& w, const QString& name, int most = 60) {
    for (int i = 0; i < most; ++i) {
        QQuickItem* focused = w.window()->activeFocusItem();
        if (focused && focused->objectName() == name) {
            return focused;
        }
        w.rig.key(Qt::Key_Tab);
    }
    return nullptr;
}

}  // namespace

class TestWindowInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // While sighting the summary is shut; the match start slides it to S1. Drags settle on
    // the nearest rest; in a match a drag to the bottom settles on S1, never shut.
    void matchSummaryDragsBetweenItsRests() {
        Window w;
        w.shoot(2);
        QCOMPARE(summaryHeight(w), 0.0);
        QVERIFY(!w.item(kSummary));

        w.session().add(StartMatch{});
        QTRY_COMPARE(summaryHeight(w), 56.0);

        dragSummary(w, -100);
        QTRY_COMPARE(summaryHeight(w), 155.0);
        dragSummary(w, -150);
        QTRY_COMPARE(summaryHeight(w), 315.0);
        dragSummary(w, -100);  // above S3: held at S3
        QTRY_COMPARE(summaryHeight(w), 315.0);
        dragSummary(w, 70);  // nearer S3 than S2
        QTRY_COMPARE(summaryHeight(w), 315.0);
        // Let go 15 px above the bottom: nearer S0 than S1, but a match has no S0.
        dragSummary(w, 300);
        QTRY_COMPARE(summaryHeight(w), 56.0);
        QVERIFY(w.item(QStringLiteral("matchSummaryGrip")));
        // And it can be pulled up again.
        dragSummary(w, -100);
        QTRY_COMPARE(summaryHeight(w), 155.0);

        // A new session sights again: the summary slides shut.
        w.rig.app().shooting()->restart();
        QTRY_COMPARE(summaryItem(w)->height(), 0.0);
    }

    // The header's panel button opens the panel, its own collapse button closes it, and the
    // target area starts where the panel ends all the way. A tap on the panel's title does
    // nothing: the header's panel button under it is not reached.
    void panelButtonsAndTheTargetAreaFollowingThePanel() {
        Window w;
        QQuickItem* panel = w.item(QStringLiteral("shotListPanel"));
        QQuickItem* area = w.item(QStringLiteral("targetArea"));
        QQuickItem* sideBar = w.item(QStringLiteral("sideBar"));
        const auto areaLeft = [&] { return area->mapToScene(QPointF(0, 0)).x(); };
        QCOMPARE(panel->width(), 280.0);
        QCOMPARE(areaLeft(), sideBar->width() + 280);

        QQuickItem* title = w.item(QStringLiteral("shotListTitle"));
        uitest::tap(w.window(), uitest::at(title, QPointF(4, title->height() / 2)));
        w.frame();
        w.frame();
        QCOMPARE(panel->width(), 280.0);

        w.rig.click(w.item(QStringLiteral("collapseButton")));
        // While it slides, the target area follows its edge.
        bool sawItMove = false;
        QTRY_VERIFY([&] {
            w.frame();
            const qreal width = panel->isVisible() ? panel->width() : 0;
            if (width > 0 && width < 280) {
                sawItMove = true;
                if (qAbs(areaLeft() - (sideBar->width() + width)) > 0.5) {
                    return false;
                }
            }
            return width == 0;
        }());
        QVERIFY(sawItMove);
        QCOMPARE(areaLeft(), sideBar->width());

        w.rig.click(w.item(QStringLiteral("panelButton")));
        QTRY_COMPARE(panel->width(), 280.0);
        QTRY_COMPARE(areaLeft(), sideBar->width() + 280);
    }

    // A tap on the pinned series title or on the pinned column header, or on the match summary,
    // never selects the shot row it covers.
    void tapsOnPinnedHeadersAndTheSummarySelectNothing() {
        Window w;
        w.shoot(1, 30);
        QTRY_VERIFY(w.item(QStringLiteral("pinnedTitle")));
        QTRY_VERIFY(currentRowShown(w));
        settle(w);
        const int current = w.list().currentRow();
        // Scrolled so that shot rows of the block lie under its pinned title and column header:
        // a tap there selects none of them and opens nothing.
        QQuickItem* flick = w.item(QStringLiteral("shotListFlick"));
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        QQuickItem* under = nullptr;
        for (QQuickItem* row : w.rig.items(QStringLiteral("shotRow"))) {
            if (row->property("number").toInt() == 25) {
                under = row;
            }
        }
        QVERIFY(under);
        flick->setProperty("contentY", under->mapToItem(content, QPointF(0, 0)).y() - 8);
        settle(w);
        QVERIFY(w.item(QStringLiteral("pinnedColumnHeader")));

        for (const char* name : {"pinnedTitle", "pinnedColumnHeader"}) {
            QQuickItem* pinned = w.item(QString::fromLatin1(name));
            QVERIFY2(pinned, name);
            uitest::tap(w.window(), uitest::centreOf(pinned));
            settle(w);
            QCOMPARE(w.list().currentRow(), current);
            QCOMPARE(w.rig.openSheets(), 0);
        }

        // The first shot in focus: the list shows its top, later shot rows lie under the
        // summary.
        w.rig.key(Qt::Key_Home);
        QTRY_COMPARE(w.list().currentRow(), 1);
        QTRY_VERIFY(currentRowShown(w));
        QQuickItem* summary = w.item(kSummary);
        for (const qreal y : {10.0, 40.0}) {
            uitest::tap(w.window(), uitest::at(summary, QPointF(summary->width() / 2, y)));
            settle(w);
            QCOMPARE(w.list().currentRow(), 1);
        }
        dragSummary(w, -100);
        QTRY_COMPARE(summaryHeight(w), 155.0);
        uitest::tap(w.window(), uitest::at(summary, QPointF(summary->width() / 2, 110)));
        settle(w);
        QCOMPARE(w.list().currentRow(), 1);
    }

    // The pinned title follows a language switch at once, without a scroll.
    void pinnedTitleFollowsTheLanguage() {
        Window w;
        w.shoot(35);
        QTRY_VERIFY(w.item(QStringLiteral("pinnedTitle")));
        QQuickItem* title = w.item(QStringLiteral("pinnedTitle"))
                                ->findChild<QQuickItem*>(QStringLiteral("seriesTitle"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("Sighting"));
        const qreal offset = settledOffset(w);
        w.setLanguage(AppLocale::ru);
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Пристрелка"));
        QCOMPARE(w.item(QStringLiteral("shotListFlick"))->property("contentY").toReal(), offset);
    }

    // A new shot's row is in sight in the next frames, not at the end of a glide: the list is
    // put in place at once for a short move, so that a shot costs few frames.
    void newShotsRowIsShownAtOnce() {
        Window w;
        w.shoot(30);
        settledOffset(w);
        for (int shot = 0; shot < 4; ++shot) {
            const qreal before =
                w.item(QStringLiteral("shotListFlick"))->property("contentY").toReal();
            w.target.fire(shot % 3, shot % 2);
            settle(w);
            QVERIFY2(currentRowShown(w), qPrintable(QString::number(shot)));
            QVERIFY(w.item(QStringLiteral("shotListFlick"))->property("contentY").toReal() >
                    before);
        }
    }

    // The list shows the shot in focus after every new shot and after every focus key.
    void listShowsTheShotInFocus() {
        Window w;
        for (int shot = 0; shot < 32; ++shot) {
            w.target.fire(shot % 5, shot % 3);
            if (shot % 4 == 3) {
                QTRY_VERIFY2(currentRowShown(w), qPrintable(QString::number(shot)));
            }
        }
        w.session().add(StartMatch{});
        QTRY_COMPARE(summaryHeight(w), 56.0);
        w.shoot(0, 12);
        QTRY_VERIFY(currentRowShown(w));
        for (const Qt::Key key :
             {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up,
              Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_End}) {
            w.rig.key(key);
            settle(w);
            QTRY_VERIFY2(currentRowShown(w), qPrintable(QString::number(key, 16)));
        }
    }

    // The wheel and a pinch zoom the face between the whole face and its deepest zoom; a drag
    // pans it. Both stay across new shots and focus moves and start again on a new face.
    void zoomAndPanOfTheTargetView() {
        Window w;
        w.shoot(3);
        TargetViewItem* view = targetView(w);
        QVERIFY(view);
        const QPoint centre = uitest::centreOf(view);
        // The face's own zoom to start with.
        const double start = view->zoom();
        QCOMPARE(start, initialZoom(*w.session().state().session->session.target));

        uitest::wheel(w.window(), centre, 1);
        QTRY_VERIFY(view->zoom() > start);
        for (int i = 0; i < 40; ++i) {
            uitest::wheel(w.window(), centre, 3);
        }
        QTRY_COMPARE(view->zoom(), view->maxZoom());
        QCOMPARE(uitest::faceOnScreen(w.rig), QString());
        for (int i = 0; i < 60; ++i) {
            uitest::wheel(w.window(), centre, -3);
        }
        QTRY_COMPARE(view->zoom(), 1.0);

        uitest::pinch(w.window(), centre, 100, 220);
        QTRY_VERIFY(view->zoom() > 1.5);
        QVERIFY(view->zoom() < view->maxZoom());
        QCOMPARE(uitest::faceOnScreen(w.rig), QString());
        const double pinched = view->zoom();
        uitest::pinch(w.window(), centre, 40, 600);
        uitest::pinch(w.window(), centre, 40, 600);
        QTRY_COMPARE(view->zoom(), view->maxZoom());
        uitest::pinch(w.window(), centre, 600, 20);
        uitest::pinch(w.window(), centre, 600, 20);
        QTRY_COMPARE(view->zoom(), 1.0);
        uitest::pinch(w.window(), centre, 100, 220);
        QTRY_COMPARE(view->zoom(), pinched);

        const QPointF panBefore = view->pan();
        uitest::mouseDrag(w.window(), centre, centre + QPoint(60, 40));
        QTRY_VERIFY(view->pan() != panBefore);
        QCOMPARE(uitest::faceOnScreen(w.rig), QString());
        const QPointF panned = view->pan();

        w.target.fire(1, 1);
        w.rig.key(Qt::Key_Up);
        settle(w);
        QCOMPARE(uitest::faceOnScreen(w.rig), QString());
        w.rig.key(Qt::Key_Home);
        settle(w);
        QCOMPARE(uitest::faceOnScreen(w.rig), QString());
        QCOMPARE(view->zoom(), pinched);
        QCOMPARE(view->pan(), panned);

        // Another face: its own zoom, not panned.
        ShootingPageModel& page = *w.rig.app().shooting();
        const TargetRef before = w.session().state().session->session.target;
        page.selectExercise(page.currentExerciseIndex() == 0 ? 1 : 0);
        QTRY_VERIFY(w.session().state().session->session.target != before);
        const TargetRef face = w.session().state().session->session.target;
        QTRY_COMPARE(view->zoom(), initialZoom(*face));
        QCOMPARE(view->pan(), QPointF());
    }

    // The small targets are buttons for the keyboard and a screen reader too: Tab reaches
    // them, Return opens the group figures, and so does a screen reader's press.
    void smallTargetsByKeyboardAndScreenReader() {
        Window w;
        w.shoot(2);
        QTRY_VERIFY(w.item(QStringLiteral("seriesCard")));
        QQuickItem* card = tabTo(w, QStringLiteral("seriesCard"));
        QVERIFY(card);
        QVERIFY(w.item(QStringLiteral("seriesCard"))->hasActiveFocus());
        w.rig.key(Qt::Key_Return);
        w.rig.settleSheets();
        QVERIFY(w.item(QStringLiteral("groupSheet")));
        w.rig.key(Qt::Key_Escape);
        QTRY_COMPARE(w.rig.openSheets(), 0);
        // The focus went back to the small target.
        QTRY_COMPARE(w.window()->activeFocusItem(), card);
        w.rig.key(Qt::Key_Space);
        w.rig.settleSheets();
        QVERIFY(w.item(QStringLiteral("groupSheet")));
        w.rig.key(Qt::Key_Escape);
        QTRY_COMPARE(w.rig.openSheets(), 0);

        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(card);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Sighting"));
        QVERIFY(button->actionInterface());
        QVERIFY(button->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        w.rig.settleSheets();
        QVERIFY(w.item(QStringLiteral("groupSheet")));
    }

    // The light theme shades the open panel's edge, the dark one lifts it with its shadows;
    // lines in the strong divider colour frame the match summary's small target; on a theme
    // change the faces blend with the window instead of flipping at once.
    void themeVisualsOfTheShotList() {
        Window w;
        w.setTheme(TavikThemeType::light);
        QTRY_VERIFY(w.item(QStringLiteral("shotListFade")));
        QVERIFY(w.item(QStringLiteral("shotListShadow"))->childItems().size() <= 1);

        TargetViewItem* view = targetView(w);
        QTRY_COMPARE(view->colours(), TargetColours::light());
        QList<QColor> seen;
        connect(w.rig.app().theme(), &ThemeModel::changed, view,
                [&] { seen << view->colours().white; });
        w.setTheme(TavikThemeType::dark);
        QTRY_VERIFY(!w.rig.app().theme()->isChanging() && !seen.isEmpty() &&
                    seen.last() == TargetColours::dark().white);
        const bool blended = std::any_of(seen.begin(), seen.end(), [](const QColor& colour) {
            return colour != TargetColours::light().white && colour != TargetColours::dark().white;
        });
        QVERIFY2(blended, "the face flipped at once");
        QVERIFY(!w.item(QStringLiteral("shotListFade")));
        int shadows = 0;
        for (QQuickItem* line : w.item(QStringLiteral("shotListShadow"))->childItems()) {
            shadows += line->inherits("QQuickRectangle") && line->isVisible() ? 1 : 0;
        }
        QCOMPARE(shadows, 3);

        w.shoot(1, 1);
        QTRY_COMPARE(summaryHeight(w), 56.0);
        dragSummary(w, -300);
        QTRY_COMPARE(summaryHeight(w), 315.0);
        for (const char* name : {"matchCardTopLine", "matchCardBottomLine"}) {
            QQuickItem* line = w.item(QString::fromLatin1(name));
            QVERIFY2(line, name);
            QCOMPARE(line->property("color").value<QColor>(), w.rig.app().theme()->strongDivider());
            QVERIFY(line->opacity() > 0.99);
        }
    }
};

QTEST_MAIN(TestWindowInput)
#include "test_window_input.moc"
