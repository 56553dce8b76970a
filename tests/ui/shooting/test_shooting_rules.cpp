/*
 * Checks the rules that turn a session, the display settings and the device record into what the
 * shooting page shows: pinned headers, title placement, corner panes, the start-match button, key
 * moves, scrolling and the summary's resting heights. Sessions are built by firing shots through
 * the session fixture, then handed to free functions whose results are compared with worked-out
 * values. No window is opened, so geometry is tested purely as numbers. Many cases share one
 * match: sighting shots 9.0 and 10.4, series 1 with 9.96, 8.5 and 10.1, and series 2 with 7.0.
 * Series index 0 is the sighting series, and the match series follow from 1.
 */
#include <QLocale>
#include <QtTest>
#include <limits>

#include "session/session_fixture.h"
#include "settings/app_texts.h"
#include "ui/header_layout.h"
#include "ui/shooting/corner_panes.h"
#include "ui/shooting/shooting_page_rules.h"
#include "ui/shooting/shot_list_rules.h"

using namespace tavik;
using namespace session_fixture;

using OptionalDevice = std::optional<TavikDeviceInfo>;
// A device record as a table column (std::optional itself would need ordering for Qt's
// meta-type system).
struct Device {
    // Empty stands for no device at all.
    OptionalDevice info;
};
Q_DECLARE_METATYPE(Device)
Q_DECLARE_METATYPE(tavik::ShotListScrollAlignment)
Q_DECLARE_METATYPE(tavik::SummaryRest)
Q_DECLARE_METATYPE(tavik::CornerPane)

namespace {

// The record of one lane reached through a lane server. It is the kind that hides the start-match
// button and makes the header title untappable.
OptionalDevice laneOfServer(int lane) {
    return SecondaryEtDeviceInfo{Endpoint{QHostAddress::LocalHost, 4000}, lane,
                                 QStringLiteral("Range server")};
}

// A target found by the search itself; the lane stays empty when none was assigned.
OptionalDevice searchedTarget(std::optional<int> lane) {
    IpDeviceInfo info;
    info.product = kProductEt;
    info.serialNumber = QStringLiteral("0042");
    info.laneNum = lane;
    return info;
}

// The server's own record, as opposed to one of its lanes. It carries no lane number, so the rules
// treat it much like having no device.
OptionalDevice laneServer() {
    return ServerDeviceInfo{QStringLiteral("Range server"),
                            Endpoint{QHostAddress::LocalHost, 4000}};
}

// Reduces shots to their raw scores, keeping the order, so that a whole series can be compared
// with a short list of numbers.
QList<double> scoresOf(const ShotList& shots) {
    QList<double> scores;
    for (const Shot& shot : shots) {
        scores.append(shot.score);
    }
    return scores;
}

// "text" for a plain value line, "*text" for a highlighted one.
QStringList linesOf(const PaneMode& mode) {
    // A value with no text still yields a line, so a highlighted empty value becomes "*" and can
    // be told apart from having no value at all.
    QStringList lines;
    for (const PaneValue& value : mode.values) {
        lines.append((value.highlighted ? QStringLiteral("*") : QString()) + value.text);
    }
    return lines;
}

}  // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. The streamed values must match the columns in number, order and type.
class TestShootingRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The title and column header that stay at the top while their block scrolls under it.
    void pinnedHeaders_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("series");  // -1: nothing pinned
        QTest::addColumn<double>("titleY");
        QTest::addColumn<bool>("columnHeader");
        QTest::addColumn<double>("columnHeaderY");
        // Blocks: sighting 0..312 (2 shots), series 1 312..701 (3), series 2 701..1042 (1).
        QTest::newRow("at the top") << 0.0 << -1 << 0.0 << false << 0.0;
        QTest::newRow("title only") << 10.0 << 0 << 0.0 << false << 0.0;
        // The title is 40 px high, so the column header rests directly below it at 40.
        QTest::newRow("column header under the title") << 170.0 << 0 << 0.0 << true << 40.0;
        QTest::newRow("column header pushed up by the rows' end")
            << 230.0 << 0 << 0.0 << true << 18.0;
        QTest::newRow("rows gone, title stays") << 260.0 << 0 << 0.0 << false << -28.0;
        // The sighting block ends at 312, which leaves 22 px at offset 290. The 40 px title must
        // end there, so its top is at 22 - 40 = -18.
        QTest::newRow("title pushed up by the next block") << 290.0 << 0 << -18.0 << false << -58.0;
        QTest::newRow("next block") << 320.0 << 1 << 0.0 << false << 40.0;
        // The blocks end at 1042, so at exactly that offset no block is left to pin.
        QTest::newRow("past the end") << 1042.0 << -1 << 0.0 << false << 0.0;
    }
    void pinnedHeaders() {
        QFETCH(double, offset);
        QFETCH(int, series);
        QFETCH(double, titleY);
        QFETCH(bool, columnHeader);
        QFETCH(double, columnHeaderY);
        const SessionState state = matchInProgress();
        // The qualifier is needed: inside this class the plain name finds the test slot, which
        // hides the free function. The same holds for the other qualified calls below.
        const auto pinned = tavik::pinnedHeaders(state.session.series, offset);
        if (series < 0) {
            QVERIFY(!pinned);
            return;
        }
        QVERIFY(pinned);
        QCOMPARE(pinned->series, static_cast<std::size_t>(series));
        QCOMPARE(pinned->titleY, titleY);
        QCOMPARE(pinned->columnHeaderPinned, columnHeader);
        // The column header's position is compared only while it is pinned. Rows with false still
        // carry a number, such as -28 at offset 260, but it has no effect.
        if (columnHeader) {
            QCOMPARE(pinned->columnHeaderY, columnHeaderY);
        }
    }

    // The header bar: the title centred over the target area, moved right of the shooter
    // label, cut at the right edge keeping 120 px, the label cut before the title.
    void headerLayout_data() {
        QTest::addColumn<double>("page");
        QTest::addColumn<double>("panel");
        QTest::addColumn<double>("label");
        QTest::addColumn<double>("title");
        QTest::addColumn<double>("labelX");
        QTest::addColumn<double>("labelWidth");
        QTest::addColumn<double>("titleX");
        QTest::addColumn<double>("titleWidth");
        // The target area runs from 280 to 1200 and its centre is 740, so a 200 px title starts at
        // 640. The label starts 16 px right of the panel, at 296.
        QTest::newRow("centred over the target area")
            << 1200.0 << 280.0 << 0.0 << 200.0 << 296.0 << 0.0 << 640.0 << 200.0;
        // The open panel covers the header up to 280: the label starts right of it.
        QTest::newRow("open panel: label right of the panel, title right of the label")
            << 1200.0 << 280.0 << 600.0 << 200.0 << 296.0 << 600.0 << 912.0 << 200.0;
        // The label ends at 396, and with a 16 px gap the title could start at 412. The centred
        // position 640 is already further right, so it stands.
        QTest::newRow("open panel: a short label leaves the title centred")
            << 1200.0 << 280.0 << 100.0 << 200.0 << 296.0 << 100.0 << 640.0 << 200.0;
        // Without the panel the area is the whole page: 600 - 100 = 500 for the title.
        QTest::newRow("closed panel: label after the panel button")
            << 1200.0 << 0.0 << 100.0 << 200.0 << 64.0 << 100.0 << 500.0 << 200.0;
        // The title keeps 120 px and ends 16 px before the page edge, at 484, so it starts at 364.
        // The label gets what is left from 64 up to a 16 px gap: 364 - 16 - 64 = 284.
        QTest::newRow("narrow: title cut, 120 px kept, label cut")
            << 500.0 << 0.0 << 400.0 << 300.0 << 64.0 << 284.0 << 364.0 << 120.0;
        // Centring would put the title at 428 - 165 = 263, under the panel, so it moves to 296.
        // The right limit is 576 - 16 = 560, which leaves 264 px.
        QTest::newRow("open panel, long title: right of the panel, cut at the right")
            << 576.0 << 280.0 << 0.0 << 330.0 << 296.0 << 0.0 << 296.0 << 264.0;
    }
    void headerLayout() {
        QFETCH(double, page);
        QFETCH(double, panel);
        QFETCH(double, label);
        QFETCH(double, title);
        QFETCH(double, labelX);
        QFETCH(double, labelWidth);
        QFETCH(double, titleX);
        QFETCH(double, titleWidth);
        const HeaderLayout placed = HeaderLayout::place(page, panel, label, title);
        QCOMPARE(placed.labelX, labelX);
        QCOMPARE(placed.labelWidth, labelWidth);
        QCOMPARE(placed.titleX, titleX);
        QCOMPARE(placed.titleWidth, titleWidth);
    }

    // Qt Test runs this once before the other tests, so they all work under a default locale that
    // writes a decimal comma, and a text such as "28.6" proves the locale is not used.
    void initTestCase() {
        // Numbers must not follow the system's language (no decimal comma, no groups).
        QLocale::setDefault(QLocale(QLocale::Russian));
    }

    // The focused shot decides which series is shown, and everything else is derived from that
    // series. With no focus, right after a match starts, the new empty match series is shown.
    void derivedItemsFollowTheFocus() {
        struct Case {
            const char* name;
            SessionState state;
            int shown;
            bool marker;
            PaneVisibility panes;
            // Scores expected on the target when the whole series is displayed. Shots after the
            // focused one are included: with the first sighting shot in focus, both 9.0 and 10.4
            // are listed.
            QList<double> wholeSerie;
            // Scores expected when just the focused shot is displayed; empty when the shown series
            // has no shots.
            QList<double> singleShot;
        };
        const SessionState match = matchInProgress();
        const SessionState justStarted = started(fireAll(sighting(), {9.0, 10.4}));
        const std::vector<Case> cases{
            {"new session: the empty sighting series", sighting(), 0, true, {}, {}, {}},
            {"sighting shots",
             fireAll(sighting(), {9.0, 10.4}),
             0,
             true,
             {true, false},
             {9.0, 10.4},
             {10.4}},
            {"match just started: the empty match series, no focus",
             justStarted,
             1,
             false,
             {},
             {},
             {}},
            {"newest match shot opened series 2", match, 2, false, {true, true}, {7.0}, {7.0}},
            {"focus back on a sighting shot",
             focused(match, &selectFirstShot),
             0,
             true,
             {true, false},
             {9.0, 10.4},
             {9.0}},
            {"focus on the end of series 1",
             focusedOn(match, match.session.series[1].shots[2]),
             1,
             false,
             {true, true},
             {9.96, 8.5, 10.1},
             {10.1}},
        };
        for (const Case& c : cases) {
            const Session& session = c.state.session;
            const auto shown = shownSeriesIndex(session);
            // Checked before the index is dereferenced in the lines below. The case name is passed
            // as the message because all cases share one test function.
            QVERIFY2(shown.has_value(), c.name);
            QVERIFY2(static_cast<int>(*shown) == c.shown, c.name);
            QVERIFY2(sightingMarkerVisible(session, *shown) == c.marker, c.name);
            QVERIFY2(paneVisibility(session, *shown) == c.panes, c.name);
            QVERIFY2(shownTarget(session, *shown) == session.target, c.name);
            QCOMPARE(scoresOf(shotsOnTarget(session, *shown, ShotDisplayMode::wholeSerie)),
                     c.wholeSerie);
            QCOMPARE(scoresOf(shotsOnTarget(session, *shown, ShotDisplayMode::singleShot)),
                     c.singleShot);
        }
    }

    void matchItems() {
        QVERIFY(!matchTotals(sighting().session));
        const SessionState justStarted = started(sighting());
        // Starting a match is not enough for totals; there must be a match shot.
        QVERIFY(!matchTotals(justStarted.session));
        const SessionState match = matchInProgress();
        const auto totals = matchTotals(match.session);
        QVERIFY(totals);
        // Each score is floored before adding, giving 34. Flooring the raw sum 35.56 would give 35
        // instead.
        QCOMPARE(totals->integerSum, 9 + 8 + 10 + 7);
        // Positions are indexes into the session's series, so they start at 1, after the sighting
        // series.
        QCOMPARE(matchSeriesPositions(match.session), (std::vector<std::size_t>{1, 2}));
        QCOMPARE(matchSeriesPositions(sighting().session), std::vector<std::size_t>{});
    }

    void cornerPanes_data() {
        QTest::addColumn<CornerPane>("pane");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("focusSeries");  // series of the shot put in focus, -1: the last
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");

        // The match in progress: series 1 = 9.96, 8.5, 10.1; series 2 = 7.0.
        QTest::newRow("score decimal rounds to nearest")
            << CornerPane::score << 0 << 1 << "Score" << QStringList{"*10.1"};
        QTest::newRow("score integer floors")
            << CornerPane::score << 1 << 1 << "Score" << QStringList{"*10"};
        // The raw scores are added first and the sum is rounded once: 9.96 + 8.5 + 10.1 = 28.56,
        // shown as 28.6.
        QTest::newRow("series decimal of the shown series")
            << CornerPane::seriesSum << 0 << 1 << "Series Total" << QStringList{"*28.6"};
        // Floored shot by shot: 9 + 8 + 10 = 27.
        QTest::newRow("series integer counts 9.96 as 9")
            << CornerPane::seriesSum << 1 << 1 << "Series Total" << QStringList{"*27"};
        // Modes 2 and 3 list a line for each match series, and the highlight follows the focus,
        // not the newest series.
        QTest::newRow("all series, the shown one highlighted")
            << CornerPane::seriesSum << 2 << 1 << "Series Total" << QStringList{"*28.6", "7.0"};
        QTest::newRow("all series integer, focus on series 2")
            << CornerPane::seriesSum << 3 << -1 << "Series Total" << QStringList{"27", "*7"};
        // The total covers both match series: 28.56 + 7.0 = 35.56, shown as 35.6.
        QTest::newRow("match decimal")
            << CornerPane::matchSum << 0 << -1 << "Match Total" << QStringList{"*35.6"};
        QTest::newRow("match integer")
            << CornerPane::matchSum << 1 << -1 << "Match Total" << QStringList{"*34"};
    }
    void cornerPanes() {
        QFETCH(CornerPane, pane);
        QFETCH(int, mode);
        QFETCH(int, focusSeries);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);

        AppTexts texts;
        SessionState state = matchInProgress();
        // With -1 the state is left alone, and its focus is already on the newest shot, the 7.0 of
        // series 2.
        if (focusSeries >= 0) {
            state = focusedOn(
                state, state.session.series[static_cast<std::size_t>(focusSeries)].shots.back());
        }
        const std::size_t shown = *shownSeriesIndex(state.session);
        const PaneMode result = paneMode(pane, mode, state.session, shown, texts);
        QCOMPARE(result.title, title);
        QCOMPARE(linesOf(result), lines);
        // The mode count limits how far taps cycle, while paneModes builds the contents, so the
        // two must agree for each pane or a tap could select a mode that has no content.
        QCOMPARE(static_cast<int>(paneModes(pane, state.session, shown, texts).size()),
                 paneModeCount(pane));
    }

    // The integer must come from the raw score 9.96. Taking it from the rounded text 10.0 would
    // show 10, and the series total would be wrong in the same way.
    void delivered996ShowsAs10And9() {
        AppTexts texts;
        const SessionState state = fire(started(sighting()), 9.96);
        const std::size_t shown = *shownSeriesIndex(state.session);
        QCOMPARE(linesOf(paneMode(CornerPane::score, 0, state.session, shown, texts)),
                 QStringList{"*10.0"});
        QCOMPARE(linesOf(paneMode(CornerPane::score, 1, state.session, shown, texts)),
                 QStringList{"*9"});
        QCOMPARE(linesOf(paneMode(CornerPane::seriesSum, 1, state.session, shown, texts)),
                 QStringList{"*9"});
    }

    void missingSumsAreEmptyText() {
        AppTexts texts;
        // Right after the match start: the empty match series is shown, no totals anywhere.
        const SessionState state = started(fireAll(sighting(), {9.0}));
        const std::size_t shown = *shownSeriesIndex(state.session);
        for (const int mode : {0, 1}) {
            // A missing sum is one highlighted line with empty text, so the pane keeps its line
            // instead of losing it.
            QCOMPARE(linesOf(paneMode(CornerPane::seriesSum, mode, state.session, shown, texts)),
                     QStringList{"*"});
            QCOMPARE(linesOf(paneMode(CornerPane::matchSum, mode, state.session, shown, texts)),
                     QStringList{"*"});
        }
        // The mode that lists all series also falls back to a single empty line when none of them
        // has a sum.
        QCOMPARE(linesOf(paneMode(CornerPane::seriesSum, 2, state.session, shown, texts)),
                 QStringList{"*"});
        // The sighting series never has totals.
        const SessionState sightingOnly = fireAll(sighting(), {9.0});
        QCOMPARE(linesOf(paneMode(CornerPane::seriesSum, 0, sightingOnly.session, 0, texts)),
                 QStringList{"*"});
    }

    // Taps each pane as many times as it has modes. The settings are not changed by paneTapEvent
    // itself: it returns an event, which is applied here to a copy, and the next tap starts from
    // that copy.
    void tapsCycleThroughThePaneModes() {
        DisplaySettings settings;
        for (const CornerPane pane :
             {CornerPane::score, CornerPane::seriesSum, CornerPane::matchSum}) {
            QList<int> seen;
            DisplaySettings cycled = settings;
            for (int tap = 0; tap < paneModeCount(pane); ++tap) {
                const DisplaySettingsEvent event = paneTapEvent(pane, cycled);
                // Each pane has its own event type and settings field, so the visitor writes the
                // mode to the field that belongs to the event it received.
                std::visit(
                    [&](const auto& e) {
                        using E = std::decay_t<decltype(e)>;
                        if constexpr (std::is_same_v<E, SetScoreCornerPaneMode>) {
                            cycled.scoreCornerPaneMode = e.mode;
                        } else if constexpr (std::is_same_v<E, SetSeriesSumCornerPaneMode>) {
                            cycled.seriesSumCornerPaneMode = e.mode;
                        } else if constexpr (std::is_same_v<E, SetMatchSumCornerPaneMode>) {
                            cycled.matchSumCornerPaneMode = e.mode;
                        } else {
                            QFAIL("a pane tap sent a shot display mode");
                        }
                    },
                    event);
                seen.append(paneModeIndex(pane, cycled));
            }
            QList<int> expected;
            // The default mode is 0, so the first tap leads to 1 and the last one wraps round to
            // 0. With four modes this gives 1, 2, 3, 0.
            for (int i = 1; i <= paneModeCount(pane); ++i) {
                expected.append(i % paneModeCount(pane));
            }
            QCOMPARE(seen, expected);
            // A full round must restore the settings exactly.
            QVERIFY(cycled == settings);
        }
    }

    void startMatchButton_data() {
        QTest::addColumn<bool>("isMatch");
        QTest::addColumn<Device>("device");
        QTest::addColumn<bool>("visible");

        QTest::newRow("sighting, no device") << false << Device{} << true;
        QTest::newRow("sighting, searched target") << false << Device{searchedTarget(2)} << true;
        // A lane of a lane server gets no start button, even while sighting.
        QTest::newRow("sighting, lane of a lane server")
            << false << Device{laneOfServer(2)} << false;
        // The server's own record does not count as a lane, so the button stays.
        QTest::newRow("sighting, lane server record") << false << Device{laneServer()} << true;
        QTest::newRow("match") << true << Device{} << false;
        QTest::newRow("match, lane of a lane server") << true << Device{laneOfServer(2)} << false;
    }
    void startMatchButton() {
        QFETCH(bool, isMatch);
        QFETCH(Device, device);
        QFETCH(bool, visible);
        QCOMPARE(startMatchVisible(isMatch, device.info), visible);
    }

    void keysMoveTheFocus() {
        const std::vector<std::pair<int, SessionHolderEvent>> keys{
            {Qt::Key_Up, SelectPreviousShot{}},    {Qt::Key_Down, SelectNextShot{}},
            {Qt::Key_PageUp, SelectSeriesStart{}}, {Qt::Key_PageDown, SelectSeriesEnd{}},
            {Qt::Key_Home, SelectFirstShot{}},     {Qt::Key_End, SelectLastShot{}},
        };
        for (const auto& [key, event] : keys) {
            // The result is an optional event. An unmapped key gives an empty one, which compares
            // unequal to any event and fails here.
            QVERIFY(focusMoveForKey(key) == event);
        }
        QVERIFY(!focusMoveForKey(Qt::Key_Left));
        QVERIFY(!focusMoveForKey(Qt::Key_Space));
    }

    void currentDeviceRecord() {
        const TavikDeviceInfo lane = *laneOfServer(4);
        QVERIFY(!currentDeviceOf(NoDevice{}));
        QVERIFY(currentDeviceOf(DeviceReady{lane}) == lane);
        // The record is kept while the device is not connected, so a lost connection does not make
        // the device look absent.
        QVERIFY(currentDeviceOf(DeviceNotConnected{lane}) == lane);
    }

    void blockHeights() {
        // Each shot adds a 24 px row: 317 + 10 * 24 = 557 with the flag set, 264 + 2 * 24 = 312
        // without it. The flag adds 53 px and is set for match series in the block positions used
        // by these tests.
        QCOMPARE(blockHeight(0, true), 317.0);
        QCOMPARE(blockHeight(0, false), 264.0);
        QCOMPARE(blockHeight(10, true), 557.0);
        QCOMPARE(blockHeight(2, false), 312.0);
    }

    void followingTheFocus_data() {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("summary");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("shot");
        QTest::addColumn<double>("offset");
        QTest::addColumn<ShotListScrollAlignment>("alignment");

        // Blocks: sighting 2 shots (312 px), series 1 10 shots (557), series 2 3 shots (389).
        using A = ShotListScrollAlignment;
        // The summary hides 56 of 600 px, leaving 544. The 389 px block fits, so it is shown from
        // its top at 312 + 557 = 869.
        QTest::newRow("block fits: from its top")
            << 600.0 << 0.0 << 56.0 << 0.0 << 2000.0 << 2 << 1 << 869.0 << A::forceMaxScrollOffset;
        QTest::newRow("fitting block beyond the end: clamped to the maximum")
            << 600.0 << 0.0 << 56.0 << 0.0 << 800.0 << 2 << 1 << 800.0 << A::forceMaxScrollOffset;
        // Only 400 px are free, too few for the 557 px block. Its bottom lies at 869, so the
        // offset is 869 - 400 = 469.
        QTest::newRow("tall block, last shot: its bottom at the bottom")
            << 456.0 << 0.0 << 56.0 << 0.0 << 2000.0 << 1 << 9 << 469.0 << A::forceMinScrollOffset;
        // The larger of inset and summary is taken, not their sum: 456 - 80 = 376 px are free, and
        // 869 - 376 = 493.
        QTest::newRow("the bottom inset covers more than the summary")
            << 456.0 << 80.0 << 56.0 << 0.0 << 2000.0 << 1 << 9 << 493.0 << A::forceMinScrollOffset;
        QTest::newRow("tall block, first shot: its top")
            << 456.0 << 0.0 << 56.0 << 900.0 << 2000.0 << 1 << 0 << 312.0
            << A::forceMaxScrollOffset;
        // For a middle shot any offset from 272 to 568 will do. At 272 the row touches the bottom
        // of the free area, at 568 it sits right below the pinned headers, and the view moves to
        // the nearer limit only when it is outside them.
        QTest::newRow("middle shot below the view: scrolls to lo")
            << 456.0 << 0.0 << 56.0 << 0.0 << 2000.0 << 1 << 4 << 272.0 << A::none;
        QTest::newRow("middle shot visible: stays")
            << 456.0 << 0.0 << 56.0 << 400.0 << 2000.0 << 1 << 4 << 400.0 << A::none;
        QTest::newRow("middle shot above the view: scrolls to hi")
            << 456.0 << 0.0 << 56.0 << 700.0 << 2000.0 << 1 << 4 << 568.0 << A::none;
        // Only 90 px are free, less than the pinned headers and a row need together. The lower
        // limit would be 582, above the upper one of 568, and the upper one wins so that the
        // headers do not cover the row.
        QTest::newRow("view too low for the row: under the pinned headers")
            << 146.0 << 0.0 << 56.0 << 0.0 << 2000.0 << 1 << 4 << 568.0 << A::none;
        // The current offset of -10 is an overscroll above the start; the result still lands on
        // the block's top at 0.
        QTest::newRow("first block taller than the view, first shot")
            << 150.0 << 0.0 << 0.0 << -10.0 << 2000.0 << 0 << 0 << 0.0 << A::forceMaxScrollOffset;
    }
    void followingTheFocus() {
        QFETCH(double, viewport);
        QFETCH(double, inset);
        QFETCH(double, summary);
        QFETCH(double, current);
        QFETCH(double, max);
        QFETCH(int, series);
        QFETCH(int, shot);
        QFETCH(double, offset);
        QFETCH(ShotListScrollAlignment, alignment);

        SessionState state = fireAll(sighting(makeTarget(10)), {9.0, 9.5});
        state = started(state);
        // The target is made with 10, so the 13 shots fill series 1 with ten and leave three in
        // series 2, the block sizes the rows rely on.
        for (int i = 0; i < 13; ++i) {
            state = fire(state, 9.0 + i * 0.1);
        }
        const ShotListViewport view{viewport, inset, summary, current, max};
        const ShotListScroll scroll =
            scrollToShot(state.session.series, static_cast<std::size_t>(series),
                         static_cast<std::size_t>(shot), view);
        QCOMPARE(scroll.offset, offset);
        QCOMPARE(scroll.alignment, alignment);

        const Shot& target = state.session.series[static_cast<std::size_t>(series)]
                                 .shots[static_cast<std::size_t>(shot)];
        // The overload that takes the shot itself has to find its series and index and then reach
        // the same result.
        QVERIFY(scrollToShot(state.session.series, target, view) == scroll);
    }

    // A shot's own row, a new series' title or a step to the next shot is put in place at once;
    // only a move over more than a third of the view glides.
    void scrollGlidesOnlyFar() {
        QVERIFY(!scrollGlides(100.0, 124.0, 600.0));
        QVERIFY(!scrollGlides(124.0, 100.0, 600.0));
        // A third of 600 is 200, and exactly 200 does not yet glide, while 201 does. The direction
        // of the move makes no difference.
        QVERIFY(!scrollGlides(0.0, 200.0, 600.0));
        QVERIFY(scrollGlides(0.0, 201.0, 600.0));
        QVERIFY(scrollGlides(900.0, 100.0, 600.0));
    }

    void followingAShotNotInTheList() {
        const SessionState state = matchInProgress();
        const Shot stranger{0.0, 0.0, 999, 5.0, 1, false, ShotDirection::center, 4.5};
        // A shot that is in none of the series gives an empty result, so the caller has no scroll
        // to carry out.
        QVERIFY(!scrollToShot(state.session.series, stranger, {500, 0, 0, 0, 1000}));
    }

    void summaryRests_data() {
        QTest::addColumn<SummaryRest>("rest");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("body");
        QTest::addColumn<double>("height");

        QTest::newRow("S0") << SummaryRest::s0 << 0.0 << 800.0 << 0.0;
        QTest::newRow("S1") << SummaryRest::s1 << 0.0 << 800.0 << 56.0;
        QTest::newRow("S2") << SummaryRest::s2 << 0.0 << 800.0 << 155.0;
        QTest::newRow("S3") << SummaryRest::s3 << 0.0 << 800.0 << 315.0;
        // The inset is added in full to S1: 56 + 30 = 86.
        QTest::newRow("S1 with inset 30") << SummaryRest::s1 << 30.0 << 800.0 << 86.0;
        // S2 contains a bottom margin of at least 24 px: 131 + 24 = 155 without an inset, 131 + 30
        // = 161 with this one. An inset of 10 stays below the margin and changes nothing.
        QTest::newRow("S2 with inset 30") << SummaryRest::s2 << 30.0 << 800.0 << 161.0;
        QTest::newRow("S2 with inset 10 keeps 24") << SummaryRest::s2 << 10.0 << 800.0 << 155.0;
        // 95 % of a 300 px body is 285, less than the usual 315.
        QTest::newRow("S3 capped at 95 %") << SummaryRest::s3 << 0.0 << 300.0 << 285.0;
    }
    void summaryRests() {
        QFETCH(SummaryRest, rest);
        QFETCH(double, inset);
        QFETCH(double, body);
        QFETCH(double, height);
        QCOMPARE(summaryRestHeight(rest, inset, body), height);
    }

    void summaryRestsOffered() {
        using R = SummaryRest;
        QCOMPARE(tavik::summaryRests(false), (std::vector<R>{R::s0, R::s1, R::s2, R::s3}));
        // The flag means a match is running; it removes the shut position S0.
        QCOMPARE(tavik::summaryRests(true), (std::vector<R>{R::s1, R::s2, R::s3}));
    }

    // Where a released drag of the summary settles: the nearest offered rest, S0 only while
    // sighting (a match never lets the summary shut).
    void nearestSummaryRest_data() {
        QTest::addColumn<bool>("isMatch");
        QTest::addColumn<double>("body");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("rest");
        QTest::newRow("sighting, near the bottom: shut") << false << 800.0 << 20.0 << 0.0;
        // 28 is equally far from 0 and 56, and the tie goes to the lower rest.
        QTest::newRow("sighting, half way to S1: the lower") << false << 800.0 << 28.0 << 0.0;
        QTest::newRow("sighting, near S1") << false << 800.0 << 40.0 << 56.0;
        QTest::newRow("match, at the bottom: S1") << true << 800.0 << 0.0 << 56.0;
        // 120 is 64 px from S1 but only 35 px from S2.
        QTest::newRow("match, near S2") << true << 800.0 << 120.0 << 155.0;
        QTest::newRow("match, above S3") << true << 800.0 << 400.0 << 315.0;
        // The capped heights are what is compared: 95 % of 200 is 190, which is nearer to 185 than
        // S2 at 155.
        QTest::newRow("match, low body: S3 capped at 95 %") << true << 200.0 << 185.0 << 190.0;
    }
    void nearestSummaryRest() {
        QFETCH(bool, isMatch);
        QFETCH(double, body);
        QFETCH(double, height);
        QFETCH(double, rest);
        QCOMPARE(tavik::nearestSummaryRest(isMatch, 0, body, height), rest);
    }

    void headerTitle_data() {
        QTest::addColumn<Device>("device");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("tappable");

        QTest::newRow("no device") << Device{} << "en"
                                   << "Air Pistol" << true;
        QTest::newRow("searched target with a lane") << Device{searchedTarget(3)} << "en"
                                                     << "Lane 3 - Air Pistol" << true;
        QTest::newRow("searched target without a lane")
            << Device{searchedTarget(std::nullopt)} << "en"
            << "Air Pistol" << true;
        // The lane prefix appears for lanes of either kind, but a lane that belongs to a server
        // cannot be tapped.
        QTest::newRow("lane of a lane server") << Device{laneOfServer(5)} << "en"
                                               << "Lane 5 - Air Pistol" << false;
        QTest::newRow("lane server record") << Device{laneServer()} << "en"
                                            << "Air Pistol" << true;
        QTest::newRow("face name in the language") << Device{} << "ru"
                                                   << "Пневматический пистолет" << true;
        // A language without a face name falls back to the English one.
        QTest::newRow("no name in that language") << Device{} << "de"
                                                  << "Air Pistol" << true;
    }
    void headerTitle() {
        QFETCH(Device, device);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(bool, tappable);
        QCOMPARE(tavik::headerTitle(device.info, *makeTarget(), language), title);
        QCOMPARE(headerTitleTappable(device.info), tappable);
    }
};

QTEST_MAIN(TestShootingRules)
#include "test_shooting_rules.moc"
