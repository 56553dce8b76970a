/*
 * Tests the page model, the shot list model and the list's window on states made by hand, with no
 * device or running session. A test passes a SessionState to setSessionState, then reads back
 * values, row signals and the events the model sent. Those events are only collected and nothing
 * answers them, so a model shows a new state only when the test hands it one. The window tests
 * compare the window with rows worked out separately from the list's row heights. Row numbers
 * count headers and footers as well as shots and follow from the shots in the fixture states.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <set>

#include "session/session_fixture.h"
#include "settings/app_texts.h"
#include "ui/list_sheet_item.h"
#include "ui/shooting/shooting_page_model.h"
#include "ui/shooting/shot_list_model.h"
#include "ui/shooting/shot_list_rules.h"
#include "ui/shooting/shot_list_window.h"

using namespace tavik;
using namespace session_fixture;

namespace {

// The events the view models send, in order.
struct SentEvents {
    // Session and display events are kept apart, so the order between one of each kind is not
    // recorded.
    std::vector<SessionHolderEvent> session;
    std::vector<DisplaySettingsEvent> display;

    // The lambdas write through this, so the object must stay where it is and outlive every model
    // that holds its commands.
    ShootingCommands commands() {
        return {[this](const SessionHolderEvent& e) { session.push_back(e); },
                [this](const DisplaySettingsEvent& e) { display.push_back(e); }};
    }
};

// A shot list, its texts and the commands it sent, checked by the model tester throughout.
struct TestedList {
    // The order of the members matters: the list is built from the texts and events above it, and
    // destruction in reverse takes the tester away before the list it watches.
    AppTexts texts;
    SentEvents sent;
    ShotListModel list{texts, sent.commands()};
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// Without targets the state holds a pointer to an empty vector, not a null pointer.
DisplaySettingsState displayState(DisplaySettings settings, std::vector<TargetRef> targets = {}) {
    return {settings, std::make_shared<const std::vector<TargetRef>>(std::move(targets))};
}

TavikDeviceInfo laneOfServer(int lane) {
    return SecondaryEtDeviceInfo{Endpoint{QHostAddress::LocalHost, 4000}, lane,
                                 QStringLiteral("Range server")};
}

// Rows named by every dataChanged signal in the spy, each signal covering one range.
std::set<int> changedRows(const QSignalSpy& spy) {
    // A set drops repeats, so a test pins down which rows changed and not how many signals said
    // so. Each row is numbered as it was when its signal was sent: a change sent before an insert
    // counts in the old numbering.
    std::set<int> rows;
    for (const QList<QVariant>& signal : spy) {
        const auto top = signal.at(0).value<QModelIndex>().row();
        const auto bottom = signal.at(1).value<QModelIndex>().row();
        for (int row = top; row <= bottom; ++row) {
            rows.insert(row);
        }
    }
    return rows;
}

QVariant roleAt(const ShotListModel& model, int row, ShotListModel::Role role) {
    return model.data(model.index(row), role);
}

QStringList kindsOf(const ShotListModel& model) {
    QStringList kinds;
    for (int row = 0; row < model.rowCount(); ++row) {
        kinds.append(roleAt(model, row, ShotListModel::KindRole).toString());
    }
    return kinds;
}

// Spies on every signal that tells views about rows.
struct RowSignals {
    // The spies count from construction on, so build this once the list has its starting state, or
    // call clear() before the change under test.
    explicit RowSignals(const ShotListModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          reset(&model, &QAbstractItemModel::modelReset),
          layout(&model, &QAbstractItemModel::layoutChanged),
          changed(&model, &QAbstractItemModel::dataChanged) {}

    void clear() {
        inserted.clear();
        removed.clear();
        reset.clear();
        layout.clear();
        changed.clear();
    }

    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy reset;
    QSignalSpy layout;
    QSignalSpy changed;
};

// One rowsInserted signal for rows first..last.
void verifyOneInsert(const RowSignals& spies, int first, int last) {
    // By default a failed QCOMPARE returns from this helper only, and the test that called it goes
    // on to its next check.
    QCOMPARE(spies.inserted.count(), 1);
    // Argument 0 of rowsInserted is the parent index; 1 and 2 are the first and last new row.
    QCOMPARE(spies.inserted.at(0).at(1).toInt(), first);
    QCOMPARE(spies.inserted.at(0).at(2).toInt(), last);
    // A reset or a new layout could end in the same rows, but views would have to start over, so
    // their absence is checked too.
    QCOMPARE(spies.reset.count(), 0);
    QCOMPARE(spies.removed.count(), 0);
    QCOMPARE(spies.layout.count(), 0);
}

// The list rows that overlap the band [top, bottom), from the rows' heights added up one by one.
std::vector<int> rowsInBand(const ShotListModel& list, double top, double bottom) {
    std::vector<int> rows;
    double y = 0.0;
    for (int row = 0; row < list.rowCount(); ++row) {
        const double height = roleAt(list, row, ShotListModel::RowHeightRole).toDouble();
        // Edges that only touch do not overlap. For the band [240, 264) a header from 0 to 240 is
        // out, the shot from 240 to 264 is in and the next one is out. The last condition is for
        // empty bands: at [300, 300) a row from 288 to 312 would pass the first two.
        if (y < bottom && y + height > top && bottom > top) {
            rows.push_back(row);
        }
        y += height;
    }
    return rows;
}

// What a row of the window is: its list row, its place and its top.
struct WindowRow {
    int listRow = -1;
    QString kind;
    int series = -1;
    QVariant shotNumber;
    double y = 0.0;
    friend bool operator==(const WindowRow&, const WindowRow&) = default;
};

// One index answers the roles of both classes: ListRowRole and RowYRole are the window's own, the
// rest are the list's. The two sets of role numbers must therefore not overlap.
WindowRow windowRow(const QAbstractItemModel& model, int row) {
    const QModelIndex at = model.index(row, 0);
    return {at.data(ShotListWindow::ListRowRole).toInt(),
            at.data(ShotListModel::KindRole).toString(),
            at.data(ShotListModel::SeriesIndexRole).toInt(), at.data(ShotListModel::ShotNumberRole),
            at.data(ShotListWindow::RowYRole).toDouble()};
}

// The window holds the list's rows in its band, each with the list's data and its top.
void verifyWindow(const ShotListWindow& window, const ShotListModel& list) {
    const std::vector<int> expected = rowsInBand(list, window.top(), window.bottom());
    // This check has to come before the loop below: on a mismatch it leaves the function, so the
    // loop cannot index past the end of expected.
    QCOMPARE(window.rowCount(), static_cast<int>(expected.size()));
    double y = 0.0;
    std::vector<double> tops;
    for (int row = 0; row < list.rowCount(); ++row) {
        tops.push_back(y);
        y += roleAt(list, row, ShotListModel::RowHeightRole).toDouble();
    }
    // y is now the height of all list rows, in the band or not: the content height does not depend
    // on what the window holds.
    QCOMPARE(window.contentHeight(), y);
    for (int k = 0; k < window.rowCount(); ++k) {
        const int row = expected[static_cast<std::size_t>(k)];
        const WindowRow shown = windowRow(window, k);
        QCOMPARE(shown.listRow, row);
        QCOMPARE(shown.y, tops[static_cast<std::size_t>(row)]);
        QCOMPARE(shown.kind, roleAt(list, row, ShotListModel::KindRole).toString());
        // The focus is not part of WindowRow because it can move while a row keeps its place, so
        // it is compared here against the list.
        QCOMPARE(window.data(window.index(k), ShotListModel::IsCurrentRole),
                 roleAt(list, row, ShotListModel::IsCurrentRole));
    }
}

// The window's rows before a change, each held by a persistent index: a row that stays in the
// band must keep its index (not be removed and inserted again) and tell of its new top.
struct HeldRows {
    // Build this before the change it is to judge. It keeps a reference to the window, so
    // verifyKept sees the rows as they are after the change, while was holds copies from before.
    explicit HeldRows(ShotListWindow& window) : window(window) {
        for (int k = 0; k < window.rowCount(); ++k) {
            // Qt moves a persistent index along when rows are inserted or removed around it and
            // makes it invalid when its own row is removed or the model is reset.
            held.emplace_back(window.index(k));
            was.push_back(windowRow(window, k));
        }
    }

    // Every row that stayed in the band kept its index and its place; rows that left lost it.
    void verifyKept(const QSignalSpy& changed) const {
        // Kind, series and shot number identify a row within one session. The list row and the top
        // are left out because both shift when rows come in above: the footer of a growing series
        // moves down with each shot and is still the same row.
        const auto samePlace = [](const WindowRow& a, const WindowRow& b) {
            return a.kind == b.kind && a.series == b.series && a.shotNumber == b.shotNumber;
        };
        for (std::size_t k = 0; k < held.size(); ++k) {
            bool stayed = false;
            // The row is looked up by its content and not through the held index, since that index
            // is what is being checked.
            for (int r = 0; r < window.rowCount(); ++r) {
                stayed = stayed || samePlace(windowRow(window, r), was[k]);
            }
            // This works both ways: a valid index for a row that left the band fails just like a
            // lost index for a row that stayed.
            QCOMPARE(held[k].isValid(), stayed);
            if (!stayed) {
                continue;
            }
            // The index gives the row's present position in the window, which differs from k once
            // rows above it have entered or left.
            const WindowRow now = windowRow(window, held[k].row());
            QVERIFY(samePlace(now, was[k]));
            if (now.y != was[k].y) {
                // A view places its items by rowY: a row that moved says so.
                bool told = false;
                // The rows in a signal are matched with the row's final position, so a move has to
                // be announced in the numbering that holds after the change. RowYRole must be
                // named: an empty role list, which in Qt means all roles, does not count here.
                for (const QList<QVariant>& signal : changed) {
                    const int top = signal.at(0).value<QModelIndex>().row();
                    const int bottom = signal.at(1).value<QModelIndex>().row();
                    const auto roles = signal.at(2).value<QList<int>>();
                    told = told || (top <= held[k].row() && held[k].row() <= bottom &&
                                    roles.contains(ShotListWindow::RowYRole));
                }
                QVERIFY2(told,
                         qPrintable(QStringLiteral("row %1 moved unannounced").arg(now.listRow)));
            }
        }
    }

    ShotListWindow& window;
    std::vector<QPersistentModelIndex> held;
    std::vector<WindowRow> was;
};

}  // namespace

// Each slot builds its own texts, events and models, so the slots share no state and can run alone
// or in any order.
class TestShootingViewModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageWithoutAndWithSession() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        QVERIFY(!page.hasSession());
        QCOMPARE(page.shownSeriesIndex(), -1);
        QVERIFY(!page.startMatchVisible());
        QVERIFY(!page.scorePane()->visible());

        // The spies exist before the first state because that single call has to raise all three
        // signals, once each.
        QSignalSpy session(&page, &ShootingPageModel::sessionChanged);
        QSignalSpy view(&page, &ShootingPageModel::targetViewChanged);
        QSignalSpy header(&page, &ShootingPageModel::headerChanged);
        page.setSessionState(sighting());
        QCOMPARE(session.count(), 1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(header.count(), 1);
        QVERIFY(page.hasSession());
        // Series are counted from the start of the session, and index 0 is the sighting series.
        QCOMPARE(page.shownSeriesIndex(), 0);
        QVERIFY(page.sightingMarkerVisible());
        QVERIFY(page.startMatchVisible());
        QCOMPARE(page.headerTitle(), QStringLiteral("Air Pistol"));
        QVERIFY(page.headerTitleTappable());
        QCOMPARE(page.shooterLabel(), QString());
        // Before the first shot: no panes.
        QVERIFY(!page.scorePane()->visible());
        QVERIFY(!page.seriesPane()->visible());
        QVERIFY(!page.matchPane()->visible());
    }

    void pageFollowsShotsFocusAndModes() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        page.setDisplaySettings(displayState({}));
        // The fixture has two sighting shots, three shots in series 1 and one in series 2, with
        // the focus on the last. That gives series index 2, one shot on the target and the score
        // 7.0.
        const SessionState state = matchInProgress();
        page.setSessionState(state);
        QCOMPARE(page.shownSeriesIndex(), 2);
        QVERIFY(!page.sightingMarkerVisible());
        QVERIFY(!page.startMatchVisible());
        QVERIFY(page.scorePane()->visible() && page.seriesPane()->visible() &&
                page.matchPane()->visible());
        QCOMPARE(page.scorePane()->title(), QStringLiteral("Score"));
        QCOMPARE(page.scorePane()->mode().values, (std::vector<PaneValue>{{true, "7.0"}}));
        QCOMPARE(page.seriesPane()->modeCount(), 4);
        QCOMPARE(page.seriesPane()->modeIndex(), 0);
        // 28.6 from series 1 and 7.0 from series 2 make 35.6; the sighting shots do not count.
        QCOMPARE(page.matchPane()->mode().values, (std::vector<PaneValue>{{true, "35.6"}}));
        QCOMPARE(page.shotsOnTarget().size(), std::size_t{1});

        QSignalSpy score(page.scorePane(), &CornerPaneModel::changed);
        QSignalSpy view(&page, &ShootingPageModel::targetViewChanged);
        QSignalSpy header(&page, &ShootingPageModel::headerChanged);
        QSignalSpy button(&page, &ShootingPageModel::startMatchVisibleChanged);

        // A new shot: the panes and the target change, the header and the button do not.
        const SessionState next = fire(state, 9.96);
        page.setSessionState(next);
        QCOMPARE(score.count(), 1);
        QCOMPARE(view.count(), 1);
        QCOMPARE(header.count(), 0);
        QCOMPARE(button.count(), 0);
        // The pane rounds 9.96 to one decimal, whereas the shot list shows the same score as 9.96.
        QCOMPARE(page.scorePane()->mode().values, (std::vector<PaneValue>{{true, "10.0"}}));
        QCOMPARE(page.shotsOnTarget().size(), std::size_t{2});
        QVERIFY(page.currentShot() == next.session.shots.back());

        // The same state again changes nothing.
        page.setSessionState(next);
        QCOMPARE(score.count(), 1);
        QCOMPARE(view.count(), 1);

        // Focus back in the sighting: the sighting series, marker on, only the score pane.
        page.setSessionState(focused(next, &selectFirstShot));
        QCOMPARE(page.shownSeriesIndex(), 0);
        QVERIFY(page.sightingMarkerVisible());
        QVERIFY(page.scorePane()->visible());
        QVERIFY(!page.seriesPane()->visible() && !page.matchPane()->visible());

        // Display modes: single shot and the all-series sums, focus on series 1.
        DisplaySettings modes;
        modes.shotDisplayMode = ShotDisplayMode::singleShot;
        modes.seriesSumCornerPaneMode = SeriesSumCornerPaneMode::allSeriesInteger;
        page.setDisplaySettings(displayState(modes));
        page.setSessionState(focusedOn(next, next.session.series[1].shots[1]));
        QCOMPARE(page.shownSeriesIndex(), 1);
        // Series 1 has three shots, but the single shot mode leaves only the one in focus, the
        // 8.5.
        QCOMPARE(page.shotsOnTarget().size(), std::size_t{1});
        QCOMPARE(page.shotsOnTarget()[0].score, 8.5);
        QCOMPARE(page.seriesPane()->modeIndex(), 3);
        // There is one sum for each match series: 27 for series 1 and 7 + 9 = 16 for series 2,
        // where 9.96 counts as 9 because whole scores are cut and not rounded. The highlight marks
        // the series in focus, not the latest one.
        QCOMPARE(page.seriesPane()->mode().values,
                 (std::vector<PaneValue>{{true, "27"}, {false, "16"}}));
        // The same figure read through values(), whose entries are variants and must unwrap to a
        // PaneValue.
        const PaneValue line = page.seriesPane()->values().at(0).value<PaneValue>();
        QCOMPARE(line.text, QStringLiteral("27"));
        QVERIFY(line.highlighted);

        // The match start: the empty match series, no panes, no marker, no button.
        const auto [announced, matchState] = startMatch(fireAll(sighting(), {9.0}));
        page.setSessionState(announced);
        QVERIFY(!page.startMatchVisible());
        QVERIFY(page.sightingMarkerVisible());
        page.setSessionState(matchState);
        QCOMPARE(page.shownSeriesIndex(), 1);
        QVERIFY(!page.sightingMarkerVisible());
        QVERIFY(!page.scorePane()->visible());
        QCOMPARE(page.shotsOnTarget().size(), std::size_t{0});
    }

    void pageHeaderAndDevice() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        SessionState state = sighting();
        page.setSessionState(state);
        QSignalSpy header(&page, &ShootingPageModel::headerChanged);
        QSignalSpy button(&page, &ShootingPageModel::startMatchVisibleChanged);

        // One call changes the title, whether it can be tapped and whether a match can be started
        // here, yet each signal comes only once. On a server's lane the title gets the lane in
        // front, and both the tap and the start button are gone.
        page.setDevice(laneOfServer(5));
        QCOMPARE(header.count(), 1);
        QCOMPARE(button.count(), 1);
        QCOMPARE(page.headerTitle(), QStringLiteral("Lane 5 - Air Pistol"));
        QVERIFY(!page.headerTitleTappable());
        QVERIFY(!page.startMatchVisible());

        state.session = setShooterData(state.session, QStringLiteral("Anna Berg"), 12);
        page.setSessionState(state);
        // Shooter data belongs to the header, so the count goes from 1 to 2. The label puts the
        // number before the name.
        QCOMPARE(header.count(), 2);
        QCOMPARE(page.shooterLabel(), QStringLiteral("12 Anna Berg"));

        // Clearing the device undoes all the effects of the lane without a new session state.
        page.setDevice(std::nullopt);
        QCOMPARE(page.headerTitle(), QStringLiteral("Air Pistol"));
        QVERIFY(page.headerTitleTappable());
        QVERIFY(page.startMatchVisible());
    }

    void pageSendsTheUsersCommands() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        // Both faces have the same name, so the index alone decides which one selectExercise
        // sends.
        const TargetRef other = makeTarget(10);
        const SessionState state = matchInProgress();
        DisplaySettings modes;
        modes.scoreCornerPaneMode = ScoreCornerPaneMode::integer;
        modes.seriesSumCornerPaneMode = SeriesSumCornerPaneMode::allSeriesInteger;
        page.setDisplaySettings(displayState(modes, {state.session.target, other}));
        page.setSessionState(state);
        QCOMPARE(page.exerciseNames(), (QStringList{"Air Pistol", "Air Pistol"}));
        QCOMPARE(page.currentExerciseIndex(), 0);

        page.selectPreviousShot();
        page.selectNextShot();
        page.selectSeriesStart();
        page.selectSeriesEnd();
        page.selectFirstShot();
        page.selectLastShot();
        // Page Down sends the same event as selectSeriesEnd and shows up as the seventh entry
        // below. A key the page does not use returns false, so the caller can pass it on.
        QVERIFY(page.handleKey(Qt::Key_PageDown));
        QVERIFY(!page.handleKey(Qt::Key_A));
        page.startMatch();
        // A restart has no event of its own: it selects the session's current target again.
        page.restart();
        page.selectExercise(1);
        page.selectExercise(2);  // no such entry: nothing
        // The twelve calls above give ten events, since the unused key and the missing entry send
        // nothing.
        const std::vector<SessionHolderEvent> expected{
            SelectPreviousShot{}, SelectNextShot{},  SelectSeriesStart{},
            SelectSeriesEnd{},    SelectFirstShot{}, SelectLastShot{},
            SelectSeriesEnd{},    StartMatch{},      SelectTarget{state.session.target},
            SelectTarget{other}};
        QVERIFY(sent.session == expected);

        // Pane taps ask for the next mode, wrapping; the page waits for the new settings.
        page.scorePane()->tap();
        page.seriesPane()->tap();
        page.matchPane()->tap();
        // The score pane goes from integer at index 1 back to decimal, and the series pane from
        // allSeriesInteger, index 3 of four modes, back to serieDecimal. The match pane starts
        // from its default, so its tap is a plain step forward.
        const std::vector<DisplaySettingsEvent> taps{
            SetScoreCornerPaneMode{ScoreCornerPaneMode::decimal},
            SetSeriesSumCornerPaneMode{SeriesSumCornerPaneMode::serieDecimal},
            SetMatchSumCornerPaneMode{MatchSumCornerPaneMode::matchInteger}};
        QVERIFY(sent.display == taps);
        QCOMPARE(page.scorePane()->modeIndex(), 1);
    }

    // The practice menu's entries and what picking each does; the exercise entries mark the
    // session's face and hand back their index.
    void practiceMenu_data() {
        // Qt Test runs practiceMenu once for each row added here. The column names and types must
        // match the QFETCH lines there, which is why the enum values go in as int.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("restart") << 0 << int(ShootingPageModel::PracticeDone) << true;
        QTest::newRow("exercise") << 1 << int(ShootingPageModel::OpenExercises) << false;
        // The valid entries are 0 and 1, so 2 and -1 are the nearest values outside on either
        // side. Both close the menu and send nothing.
        QTest::newRow("no such entry") << 2 << int(ShootingPageModel::PracticeDone) << false;
        QTest::newRow("negative") << -1 << int(ShootingPageModel::PracticeDone) << false;
    }
    void practiceMenu() {
        QFETCH(int, entry);
        QFETCH(int, step);
        QFETCH(bool, restarts);
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        const SessionState state = matchInProgress();
        // The session's face is put second on purpose: a model that marked the first entry, or
        // gave every entry the value 0, would fail the checks at the end.
        page.setDisplaySettings(displayState({}, {makeTarget(10), state.session.target}));
        page.setSessionState(state);

        const QVariantList menu = page.practiceMenuItems();
        QCOMPARE(menu.size(), 2);
        QCOMPARE(
            menu[0].value<ListSheetItem>(),
            (ListSheetItem{QStringLiteral("Restart"), QStringLiteral("start-over.svg"), false, 0}));
        QCOMPARE(menu[1].value<ListSheetItem>().icon, QStringLiteral("shooting.svg"));

        QCOMPARE(int(page.choosePracticeEntry(entry)), step);
        QCOMPARE(sent.session.size(), std::size_t(restarts ? 1 : 0));
        if (restarts) {
            QVERIFY(sent.session[0] == SessionHolderEvent(SelectTarget{state.session.target}));
        }

        const QVariantList exercises = page.exerciseItems();
        QCOMPARE(exercises.size(), 2);
        QVERIFY(!exercises[0].value<ListSheetItem>().selected);
        QVERIFY(exercises[1].value<ListSheetItem>().selected);
        QCOMPARE(exercises[1].value<ListSheetItem>().value.toInt(), 1);
    }

    void restartWithoutSessionSendsNothing() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        // A restart selects the session's target again, and without a session there is no target
        // to send.
        page.restart();
        QVERIFY(sent.session.empty());
    }

    void shotListRows() {
        TestedList tested;
        ShotListModel& list = tested.list;
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.currentRow(), -1);

        const SessionState state = matchInProgress();
        list.setSessionState(state);
        // Each series is a block of header, shots and footer: the sighting has rows 0 to 3, series
        // 1 rows 4 to 8 and series 2 rows 9 to 11. The row numbers below come from this layout.
        const QStringList expected{"header", "shot", "shot",   "footer", "header", "shot",
                                   "shot",   "shot", "footer", "header", "shot",   "footer"};
        QCOMPARE(kindsOf(list), expected);
        QCOMPARE(list.currentRow(), 10);
        QVERIFY(roleAt(list, 10, ShotListModel::IsCurrentRole).toBool());
        QVERIFY(!roleAt(list, 7, ShotListModel::IsCurrentRole).toBool());
        // The index counts from 0 within the header's own series. A header gets -1 when the focus
        // is in another series, as row 4 does here.
        QCOMPARE(roleAt(list, 9, ShotListModel::CurrentShotIndexRole).toInt(), 0);
        QCOMPARE(roleAt(list, 4, ShotListModel::CurrentShotIndexRole).toInt(), -1);
        QCOMPARE(roleAt(list, 0, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Sighting"));
        QCOMPARE(roleAt(list, 9, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Series 2"));
        QCOMPARE(roleAt(list, 9, ShotListModel::SeriesIndexRole).toInt(), 2);
        QCOMPARE(roleAt(list, 1, ShotListModel::ScoreTextRole).toString(), QStringLiteral("9.0"));
        QCOMPARE(roleAt(list, 5, ShotListModel::ScoreTextRole).toString(), QStringLiteral("9.96"));
        // Shot numbers run on from the sighting: after its two shots the first match shot is
        // number 3.
        QCOMPARE(roleAt(list, 5, ShotListModel::ShotNumberRole).toLongLong(), 3);
        QCOMPARE(roleAt(list, 5, ShotListModel::DirectionIconRole).toString(),
                 QStringLiteral("qrc:/assets/icons/direction/up.svg"));
        // Footers: none for the sighting series, the totals of a match series.
        QVERIFY(!roleAt(list, 3, ShotListModel::HasTotalsRole).toBool());
        QVERIFY(roleAt(list, 8, ShotListModel::HasTotalsRole).toBool());
        QCOMPARE(roleAt(list, 8, ShotListModel::DecimalSumTextRole).toString(),
                 QStringLiteral("28.6"));
        QCOMPARE(roleAt(list, 8, ShotListModel::IntegerSumTextRole).toString(),
                 QStringLiteral("27"));

        // The rows' heights add up to the block heights that following the focus uses.
        double height = 0.0;
        for (int row = 0; row < list.rowCount(); ++row) {
            height += roleAt(list, row, ShotListModel::RowHeightRole).toDouble();
        }
        double blocks = 0.0;
        for (const Series& series : state.session.series) {
            blocks += blockHeight(series);
        }
        QCOMPARE(height, blocks);

        // The match summary.
        QVERIFY(list.isMatch());
        QCOMPARE(list.matchSeriesCount(), 2);
        QCOMPARE(list.matchShotCount(), 4);
        QCOMPARE(list.matchDecimalSumText(), QStringLiteral("35.6"));
        QCOMPARE(list.matchIntegerSumText(), QStringLiteral("34"));
        QCOMPARE(ShotListModel::summaryRests(list.isMatch(), 0, 800),
                 (SummaryRestsValue{56.0, 56.0, 155.0, 315.0}));

        const ScrollTargetValue scroll = list.scrollTarget(456, 0, 56, 0, 5000);
        QVERIFY(scroll.valid);
        // The same five numbers go straight to the rule, with shot 0 of series 2 as the focus.
        // This checks that the model passes on its focus and arguments correctly, not the
        // scrolling rule itself.
        const ShotListScroll expectedScroll =
            scrollToShot(state.session.series, 2, 0, {456, 0, 56, 0, 5000});
        QCOMPARE(scroll.offset, expectedScroll.offset);
        QCOMPARE(scroll.alignment, static_cast<int>(expectedScroll.alignment));

        // A tap on a shot row puts that shot in focus; other rows do nothing.
        list.selectShotAt(6);
        list.selectShotAt(4);
        list.selectShotAt(99);
        QCOMPARE(tested.sent.session.size(), std::size_t{1});
        QVERIFY(tested.sent.session[0] ==
                SessionHolderEvent{SelectShot{state.session.series[1].shots[1]}});
    }

    // The group sheet tells how long a series took and the time between its shots, the match's
    // sheet and summary the time since the match start; without recorded arrivals (an older
    // recording) those lines are left out and the summary shows no time.
    void groupFiguresAndSummaryTellTheTime() {
        TestedList tested;
        ShotListModel& list = tested.list;
        // Arrival times are in milliseconds, and the results depend only on the differences
        // between them.
        const std::int64_t t = 1765870000000;
        SessionState state = sighting();
        // The lambda holds state by reference, so shots fired after startMatch has replaced it
        // land in the match. The number n, one past the shots so far, fills two fields of the
        // event; the arrival time is not part of the event and goes in as the last argument.
        const auto fireAt = [&state](std::int64_t arrival) {
            const auto n = static_cast<std::int64_t>(state.session.shots.size()) + 1;
            const ScoredShotEvent event{1.0, 1.0, n, 10.0, n, false, ShotDirection::up};
            state.session = addShot(state, event, 4.5, std::nullopt, arrival);
        };
        fireAt(t);
        fireAt(t + 25000);
        fireAt(t + 50000);
        // The second of the two states already has the match series, ready for shots. The match
        // time counts from here, 100 s after t.
        state = startMatch(state, t + 100000).second;
        fireAt(t + 130000);
        fireAt(t + 192000);
        list.setSessionState(state);
        // Labels and values are parallel lists. The text "(none)" means that the line is missing,
        // which an empty value could not tell apart from a line without content.
        const auto valueOf = [](const GroupFiguresValue& figures, const char* label) {
            const qsizetype at = figures.labels.indexOf(QString::fromLatin1(label));
            return at < 0 ? QStringLiteral("(none)") : figures.values.at(at);
        };
        const GroupFiguresValue sightingFigures = list.groupFigures(0);
        // Shots at 0, 25 and 50 s last 50 s from first to last, with two gaps of 25 s each.
        QCOMPARE(valueOf(sightingFigures, "Duration"), QStringLiteral("50 s"));
        QCOMPARE(valueOf(sightingFigures, "Between shots"),
                 QStringLiteral("average 25 s, longest 25 s"));
        // The correction stays last, beside the click value under it.
        QCOMPARE(sightingFigures.labels.back(), QStringLiteral("Sight correction"));
        const GroupFiguresValue match = list.groupFigures(-1);
        // The match time runs from the start at 100 s to the last shot at 192 s: 92 s, or 1:32.
        // The only gap is from 130 to 192 s: 62 s, or 1:02. The 80 s between the last sighting
        // shot and the first match shot is not a gap of the match.
        QCOMPARE(valueOf(match, "Match time"), QStringLiteral("1:32"));
        QCOMPARE(valueOf(match, "Duration"), QStringLiteral("(none)"));
        QCOMPARE(valueOf(match, "Between shots"), QStringLiteral("average 1:02, longest 1:02"));
        QCOMPARE(list.matchTimeText(), QStringLiteral("1:32"));
        QCOMPARE(list.matchTimeLabel(), QStringLiteral("Match time"));

        // A match whose arrivals were not recorded.
        list.setSessionState(matchInProgress());
        const GroupFiguresValue recorded = list.groupFigures(1);
        QCOMPARE(valueOf(recorded, "Duration"), QStringLiteral("(none)"));
        QCOMPARE(valueOf(recorded, "Between shots"), QStringLiteral("(none)"));
        QCOMPARE(valueOf(list.groupFigures(-1), "Match time"), QStringLiteral("(none)"));
        QCOMPARE(list.matchTimeText(), QString());
    }

    void newShotInsertsItsRowOnly() {
        TestedList tested;
        ShotListModel& list = tested.list;
        SessionState state = matchInProgress();
        list.setSessionState(state);
        RowSignals spies(list);
        QSignalSpy current(&list, &ShotListModel::currentRowChanged);
        QSignalSpy summary(&list, &ShotListModel::summaryChanged);
        // A view builds an inserted row at once and reads it there: the new shot already
        // has the focus then.
        QList<bool> focusOnInsert;
        // The lambda runs inside the insert signal, before setSessionState returns. Reading the
        // role after the call would not notice a focus that was set too late.
        connect(&list, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first) {
            focusOnInsert << roleAt(list, first, ShotListModel::IsCurrentRole).toBool();
        });

        // Series 2 gets its second shot: one row above its footer. Changed in place: the row
        // that loses the highlight, the series' header (its small target) and its totals.
        state = fire(state, 8.0);
        list.setSessionState(state);
        // Series 2 had rows 9 to 11. The new shot takes row 11 and pushes the footer to 12, and
        // the changed rows below are given in this new numbering.
        verifyOneInsert(spies, 11, 11);
        QCOMPARE(changedRows(spies.changed), (std::set<int>{9, 10, 12}));
        QCOMPARE(current.count(), 1);
        QCOMPARE(list.currentRow(), 11);
        QCOMPARE(summary.count(), 1);
        QVERIFY(!roleAt(list, 10, ShotListModel::IsCurrentRole).toBool());
        QVERIFY(roleAt(list, 11, ShotListModel::IsCurrentRole).toBool());
        // 7.0 and 8.0 make 15.0.
        QCOMPARE(roleAt(list, 12, ShotListModel::DecimalSumTextRole).toString(),
                 QStringLiteral("15.0"));
        QCOMPARE(roleAt(list, 9, ShotListModel::CurrentShotIndexRole).toInt(), 1);

        // The shot that opens series 3 brings its block: header, row and footer at the end, in
        // one insert; series 2 keeps its totals, so only its highlighted row and its header
        // change.
        state = fire(state, 10.0);
        list.setSessionState(state);
        spies.clear();
        const SessionState opening = fire(state, 7.5);
        // The sighting series and three match series: a match series in this fixture takes three
        // shots, and the fourth shot opens a new one.
        QCOMPARE(opening.session.series.size(), std::size_t{4});
        list.setSessionState(opening);
        verifyOneInsert(spies, 14, 16);
        QCOMPARE(changedRows(spies.changed), (std::set<int>{9, 12}));
        QCOMPARE(kindsOf(list).mid(14), (QStringList{"header", "shot", "footer"}));
        QCOMPARE(list.currentRow(), 15);
        QCOMPARE(roleAt(list, 14, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Series 3"));
        QCOMPARE(list.matchSeriesCount(), 3);
        // The three inserts began at rows 11, 12 and 14. The first two are the new shots
        // themselves; the third is the header of series 3, which is not a shot row and so is not
        // current.
        QCOMPARE(focusOnInsert, (QList<bool>{true, true, false}));
    }

    void windowHoldsTheRowsNearTheView() {
        TestedList tested;
        ShotListModel& list = tested.list;
        ShotListWindow window;
        QAbstractItemModelTester windowTester(
            &window, QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.setList(&list);
        // The band may reach above the list and below its end. While the list is empty, the window
        // is empty too.
        window.setTop(-400);
        window.setBottom(1000);
        QCOMPARE(window.rowCount(), 0);
        QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
        // The edges move one at a time, so the window passes through a band with the new top and
        // the old bottom. Where the old and new bands overlap, that band contains the overlap, so
        // a row lying in it must keep its index through both steps.
        const auto moveBand = [&](double top, double bottom) {
            const HeldRows before(window);
            changed.clear();
            window.setTop(top);
            window.setBottom(bottom);
            verifyWindow(window, list);
            before.verifyKept(changed);
        };

        // Twenty sighting shots: a block of 240 + 20 × 24 + 24 px.
        SessionState state = sighting();
        for (int shot = 0; shot < 20; ++shot) {
            state = fire(state, 9.0);
        }
        list.setSessionState(state);
        // The first rows arrive as a reset. The count is checked again after forty match shots and
        // must still be 1.
        QCOMPARE(reset.count(), 1);
        verifyWindow(window, list);
        const double height = list.contentHeight();
        QCOMPARE(height, 744.0);
        // Bands over the head, on row edges, within the rows, past either end, empty.
        const std::vector<std::pair<double, double>> bands{{0, 240},
                                                           {239, 241},
                                                           {240, 264},
                                                           {500, 700},
                                                           {-100, 0},
                                                           {height - 1, height + 400},
                                                           {height, height + 400},
                                                           {300, 300},
                                                           {-400, 1000}};
        // The header ends at 240, so {0, 240} holds it alone, {239, 241} also the first shot and
        // {240, 264} only that shot. {500, 700} holds list rows 11 to 20, the first of them from
        // 480 to 504. The band from height - 1 holds just the footer. {-100, 0}, the band from
        // height on and {300, 300} hold nothing.
        for (const auto& [top, bottom] : bands) {
            moveBand(top, bottom);
        }

        // A match growing shot by shot while the band follows its end now and then: only rows
        // that enter or leave the band come and go, and the footer of the series in progress
        // moves down with every shot.
        state = started(state);
        list.setSessionState(state);
        verifyWindow(window, list);
        for (int shot = 0; shot < 40; ++shot) {
            // The snapshot and the cleared spy must come before the new state: verifyKept compares
            // the rows from before with the signals sent since.
            const HeldRows before(window);
            changed.clear();
            // The remainder is taken first and then divided: shot 13 gives 3 / 10.0 and a score of
            // 9.3. The scores run from 9.0 to 9.9 and start again.
            state = fire(state, 9.0 + shot % 10 / 10.0);
            list.setSessionState(state);
            verifyWindow(window, list);
            before.verifyKept(changed);
            // True for shots 4, 9 and so on up to 39, eight times in all. In between the band
            // stands still while the list grows, so both a fixed and a moving band are covered.
            if (shot % 5 == 4) {
                moveBand(list.contentHeight() - 700, list.contentHeight() + 100);
            }
        }
        QCOMPARE(reset.count(), 1);
        // Moving the focus back changes the two rows in place.
        moveBand(0, 2000);
        // The band from 0 to 2000 takes in the first shot of series 1, which gets the focus next,
        // so the window has a change of its own to report even though no row moves.
        const HeldRows before(window);
        changed.clear();
        list.setSessionState(focusedOn(state, state.session.series[1].shots[0]));
        verifyWindow(window, list);
        before.verifyKept(changed);
        QVERIFY(!changed.isEmpty());

        // A new session starts the rows again.
        list.setSessionState(sighting());
        // The new session has none of the shots shown so far, so nothing can be kept and the
        // window resets along with the list.
        QCOMPARE(reset.count(), 2);
        verifyWindow(window, list);
        list.setSessionState(std::nullopt);
        QCOMPARE(window.rowCount(), 0);
        QCOMPARE(window.contentHeight(), 0.0);
    }

    // A list that goes takes its rows with it: a view left with them would ask a dead list.
    void windowOfAListThatGoesIsEmpty() {
        ShotListWindow window;
        QAbstractItemModelTester windowTester(
            &window, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy listChanged(&window, &ShotListWindow::listChanged);
        {
            // The inner scope destroys the list while the window lives on. The checks after it
            // depend on this order.
            TestedList tested;
            tested.list.setSessionState(matchInProgress());
            window.setList(&tested.list);
            window.setTop(0);
            window.setBottom(800);
            QVERIFY(window.rowCount() > 0);
            QVERIFY(window.contentHeight() > 0.0);
        }
        // Nobody calls setList(nullptr): the window has to notice by itself that its list is gone.
        QCOMPARE(window.list(), nullptr);
        QCOMPARE(window.rowCount(), 0);
        QCOMPARE(window.contentHeight(), 0.0);
        // Once for setList and once for the end of the list.
        QCOMPARE(listChanged.count(), 2);
    }

    void matchStartAppendsTheEmptySeries() {
        TestedList tested;
        ShotListModel& list = tested.list;
        // Two sighting shots give rows 0 to 3 with the focus on row 2.
        const SessionState before = fireAll(sighting(), {9.0, 10.4});
        list.setSessionState(before);
        QVERIFY(!list.isMatch());
        // Only the first value depends on the match: it is 56.0 in a match for the same arguments,
        // as shotListRows checks.
        QCOMPARE(ShotListModel::summaryRests(list.isMatch(), 0, 800),
                 (SummaryRestsValue{0.0, 56.0, 155.0, 315.0}));
        RowSignals spies(list);
        QSignalSpy summary(&list, &ShotListModel::summaryChanged);

        const auto [announced, started] = startMatch(before);
        list.setSessionState(announced);
        // The first of the two states changes no row, only what the summary says about the match.
        QCOMPARE(spies.inserted.count(), 0);
        QCOMPARE(spies.changed.count(), 0);
        QCOMPARE(summary.count(), 1);
        QVERIFY(list.isMatch());

        // An empty match series: title, small target and column header, no rows, no totals.
        list.setSessionState(started);
        // The new block comes after the sighting footer, with its header at row 4 and its footer
        // at row 5. The focus leaves the last sighting shot, so that row and its header, rows 2
        // and 0, change as well.
        verifyOneInsert(spies, 4, 5);
        QCOMPARE(changedRows(spies.changed), (std::set<int>{0, 2}));
        QCOMPARE(list.currentRow(), -1);
        QVERIFY(!roleAt(list, 5, ShotListModel::HasTotalsRole).toBool());
        QCOMPARE(roleAt(list, 5, ShotListModel::RowHeightRole).toDouble(), 77.0);
        QCOMPARE(list.matchSeriesCount(), 0);
        QCOMPARE(list.matchShotCount(), 0);
        QCOMPARE(list.matchDecimalSumText(), QStringLiteral("0.0"));
        QCOMPARE(list.matchIntegerSumText(), QStringLiteral("0"));
        // With no shot in focus there is nothing to scroll to, so a caller has to test valid
        // before it uses the offset.
        QVERIFY(!list.scrollTarget(400, 0, 56, 0, 1000).valid);

        spies.clear();
        list.setSessionState(fire(started, 9.5));
        // The shot goes in above the footer, which moves from row 5 to row 6 and changes because
        // it now has a total. Header 4 changes because its series holds the focus again.
        verifyOneInsert(spies, 5, 5);
        QCOMPARE(changedRows(spies.changed), (std::set<int>{4, 6}));
        QCOMPARE(list.matchSeriesCount(), 1);
        QCOMPARE(list.matchShotCount(), 1);
        QCOMPARE(list.matchDecimalSumText(), QStringLiteral("9.5"));
    }

    void focusMovesChangeTwoRowsAndTheirHeaders() {
        TestedList tested;
        ShotListModel& list = tested.list;
        const SessionState state = matchInProgress();
        list.setSessionState(state);
        RowSignals spies(list);
        QSignalSpy current(&list, &ShotListModel::currentRowChanged);

        const SessionState first = focused(state, &selectFirstShot);
        list.setSessionState(first);
        QCOMPARE(spies.inserted.count(), 0);
        QCOMPARE(spies.reset.count(), 0);
        // The focus goes from row 10 to row 1. Besides these two rows their headers, 9 and 0,
        // change, since each header tells which of its shots is current.
        QCOMPARE(changedRows(spies.changed), (std::set<int>{0, 1, 9, 10}));
        QCOMPARE(list.currentRow(), 1);
        QCOMPARE(current.count(), 1);

        // Within one series: the two rows and the one header.
        spies.clear();
        list.setSessionState(focused(first, &selectNextShot));
        // From row 1 to row 2, both under header 0, which is listed once.
        QCOMPARE(changedRows(spies.changed), (std::set<int>{0, 1, 2}));

        // Shooter data changes no row.
        spies.clear();
        // Starts from the focus the list already shows, so the shooter data is the only difference
        // between the two states.
        SessionState named = focused(first, &selectNextShot);
        named.session = setShooterData(named.session, QStringLiteral("Anna Berg"), 12);
        list.setSessionState(named);
        QCOMPARE(spies.changed.count(), 0);
        QCOMPARE(spies.reset.count(), 0);
    }

    void aNewSessionResetsTheList() {
        TestedList tested;
        ShotListModel& list = tested.list;
        const SessionState state = matchInProgress();
        list.setSessionState(state);
        RowSignals spies(list);

        // Restart on the same face.
        list.setSessionState(SessionState{newSession(state.session.target), false});
        // The face is the same as before, so the reset comes from the missing shots and not from a
        // new target.
        QCOMPARE(spies.reset.count(), 1);
        QCOMPARE(kindsOf(list), (QStringList{"header", "footer"}));
        QCOMPARE(list.currentRow(), -1);
        QVERIFY(!list.isMatch());

        // Restart, then a shot, seen in one step: the old shots are not a prefix.
        list.setSessionState(state);
        spies.clear();
        list.setSessionState(fire(sighting(state.session.target), 9.0));
        QCOMPARE(spies.reset.count(), 1);
        QCOMPARE(spies.inserted.count(), 0);
        // Header, shot and footer of the new sighting series; nothing of the old match is left.
        QCOMPARE(list.rowCount(), 3);

        // Another face, no session.
        list.setSessionState(sighting(makeTarget(10)));
        // The counts go on from the clear() above: the second reset is for the other face, the
        // third for having no session.
        QCOMPARE(spies.reset.count(), 2);
        list.setSessionState(std::nullopt);
        QCOMPARE(spies.reset.count(), 3);
        QCOMPARE(list.rowCount(), 0);
    }

    void russianTexts() {
        AppTexts texts;
        SentEvents sent;
        ShootingPageModel page(texts, sent.commands());
        ShotListModel list(texts, sent.commands());
        const SessionState state = matchInProgress();
        DisplaySettings modes;
        modes.seriesSumCornerPaneMode = SeriesSumCornerPaneMode::allSeriesDecimal;
        page.setDisplaySettings(displayState(modes, {state.session.target}));
        // Here the device comes before the session state, the reverse of pageHeaderAndDevice; the
        // title has to contain the lane in either order.
        page.setDevice(laneOfServer(5));
        page.setSessionState(state);
        list.setSessionState(state);
        // The spies are set up after all the states, so the counts below come from the change of
        // language alone.
        QSignalSpy pageTexts(&page, &ShootingPageModel::textsChanged);
        QSignalSpy header(&page, &ShootingPageModel::headerChanged);
        QSignalSpy pane(page.seriesPane(), &CornerPaneModel::changed);
        QSignalSpy listTexts(&list, &ShotListModel::textsChanged);
        RowSignals spies(list);

        texts.setLocale(AppLocale::ru);
        QCOMPARE(pageTexts.count(), 1);
        QCOMPARE(header.count(), 1);
        QCOMPARE(pane.count(), 1);
        QCOMPARE(listTexts.count(), 1);
        // The rows stay the same in another language, so the list announces new label texts with
        // one dataChanged. A reset would make views build their items again.
        QCOMPARE(spies.reset.count(), 0);
        QCOMPARE(spies.changed.count(), 1);
        QVERIFY(
            spies.changed.at(0).at(2).value<QList<int>>().contains(ShotListModel::SeriesLabelRole));

        QCOMPARE(page.startMatchText(), QStringLiteral("Начать зачёт"));
        QCOMPARE(page.practiceMenuTitle(), QStringLiteral("Тренировка"));
        QCOMPARE(page.restartText(), QStringLiteral("Перезапустить"));
        QCOMPARE(page.exerciseText(), QStringLiteral("Упражнение"));
        QCOMPARE(page.scorePane()->title(), QStringLiteral("Результат"));
        QCOMPARE(page.seriesPane()->title(), QStringLiteral("Сумма серий"));
        QCOMPARE(page.matchPane()->title(), QStringLiteral("Общая сумма"));
        // The lane, the exercise name and their order in the title all come from the texts, so the
        // whole title follows the language.
        QCOMPARE(page.headerTitle(), QStringLiteral("Щит 5 - Пневматический пистолет"));
        QCOMPARE(page.exerciseNames(), QStringList{QStringLiteral("Пневматический пистолет")});
        QCOMPARE(list.title(), QStringLiteral("Список"));
        QCOMPARE(list.seriesTotalCaption(), QStringLiteral("Сумма серии"));
        QCOMPARE(list.matchTotalCaption(), QStringLiteral("Общая сумма"));
        QCOMPARE(list.seriesCountLabel(), QStringLiteral("Серий: "));
        QCOMPARE(list.shotCountLabel(), QStringLiteral("Выстрелов: "));
        QCOMPARE(roleAt(list, 0, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Пристрелка"));
        QCOMPARE(roleAt(list, 4, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Серия 1"));

        // Switching back shows that the texts are taken from the current language each time and
        // nothing of the Russian ones is left behind.
        texts.setLocale(AppLocale::en);
        QCOMPARE(page.seriesPane()->title(), QStringLiteral("Series Total"));
        QCOMPARE(page.headerTitle(), QStringLiteral("Lane 5 - Air Pistol"));
        QCOMPARE(roleAt(list, 0, ShotListModel::SeriesLabelRole).toString(),
                 QStringLiteral("Sighting"));
    }
};

// The test class is declared in a .cpp file, so the output of moc has to be included after it;
// without that the functions that Q_OBJECT declares would have no definition.
QTEST_MAIN(TestShootingViewModels)
#include "test_shooting_view_models.moc"
