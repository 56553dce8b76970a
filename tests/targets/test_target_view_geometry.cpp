/*
 * Checks the arithmetic that places a target face, measured in millimetres about its centre, into
 * a pixel area. Zoom 1 means the whole card fitted into the area, and other zooms multiply that
 * fit. A pan is a pixel offset added afterwards. The face() and rings() helpers build small
 * targets, the data slots pair inputs with hand-worked results, and transforms are judged by
 * mapping known face points and comparing pixels. The tests share no state, so they can run in any
 * order.
 */
#include <QTest>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "targets/target_view_geometry.h"

using namespace tavik;

namespace {

UnitValue mm(double value) {
    return {UnitValueUnits::mm, value};
}

// A face with a worldRect of `world` (mm, top-left at minus half of it) and
// bounds of the given size.
TargetDefinition face(QSizeF world, QSizeF bounds, std::vector<ScoreRing> rings = {}) {
    // Both rectangles are filled in the order height, width, left, top. Swapping the first two
    // would go unnoticed on square faces and show only in rows such as 260 by 150.
    TargetDefinition target;
    target.worldRect = {mm(world.height()), mm(world.width()), mm(-world.width() / 2.0),
                        mm(-world.height() / 2.0)};
    target.bounds = {bounds.height(), bounds.width(), -bounds.width() / 2.0,
                     -bounds.height() / 2.0};
    // An empty list leaves scoreRings as a default TargetDefinition has it. A test that wants an
    // empty list assigned has to do that itself.
    if (!rings.empty()) {
        target.scoreRings = std::move(rings);
    }
    return target;
}

// Pairs read value first, then diameter in mm, while ScoreRing takes the diameter first, so the
// loop swaps them. List order is kept because maxZoom depends on it.
std::vector<ScoreRing> rings(std::initializer_list<std::pair<std::int64_t, double>> valueDiameter) {
    std::vector<ScoreRing> result;
    for (const auto& [value, diameter] : valueDiameter) {
        result.push_back({mm(diameter), value});
    }
    return result;
}

// The tolerance is absolute and applies to each axis, so an expected 0 works too, and a NaN
// coordinate fails. A failed QVERIFY2 returns from this helper only; the calling test is marked
// failed but runs on.
void compareNear(QPointF actual, QPointF expected) {
    QVERIFY2(
        std::abs(actual.x() - expected.x()) < 1e-9 && std::abs(actual.y() - expected.y()) < 1e-9,
        qPrintable(QStringLiteral("(%1, %2) instead of (%3, %4)")
                       .arg(actual.x())
                       .arg(actual.y())
                       .arg(expected.x())
                       .arg(expected.y())));
}

}  // namespace

class TestTargetViewGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialZoomShowsTheBounds_data() {
        QTest::addColumn<QSizeF>("world");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<double>("zoom");
        // The smaller of the two ratios wins, so that the bounds fit both ways: 170/80 = 2.125
        // against 170/60 = 2.83. In the next row the height gives the smaller one, 150/54 = 2.78
        // against 260/54 = 4.81.
        QTest::newRow("width limits") << QSizeF(170, 170) << QSizeF(80, 60) << 2.125;
        QTest::newRow("height limits") << QSizeF(260, 150) << QSizeF(54, 54) << 150.0 / 54.0;
        QTest::newRow("bounds are the card") << QSizeF(80, 80) << QSizeF(80, 80) << 1.0;
        // A zero width leaves no ratio to form, so the result falls back to 1 instead of dividing
        // by zero.
        QTest::newRow("empty bounds") << QSizeF(170, 170) << QSizeF(0, 60) << 1.0;
        QTest::newRow("empty card") << QSizeF(0, 0) << QSizeF(80, 60) << 1.0;
    }
    void initialZoomShowsTheBounds() {
        QFETCH(QSizeF, world);
        QFETCH(QSizeF, bounds);
        QFETCH(double, zoom);
        QCOMPARE(initialZoom(face(world, bounds)), zoom);
    }

    void maxZoomLetsTheChosenRingFillTheWidth_data() {
        QTest::addColumn<std::vector<ScoreRing>>("scoreRings");
        QTest::addColumn<double>("zoom");
        // Air pistol rings, outermost first: the 9 ring (27.5 mm) is chosen.
        QTest::newRow("1 … 10 outermost first") << rings({{1, 155.5},
                                                          {2, 139.5},
                                                          {3, 123.5},
                                                          {4, 107.5},
                                                          {5, 91.5},
                                                          {6, 75.5},
                                                          {7, 59.5},
                                                          {8, 43.5},
                                                          {9, 27.5},
                                                          {10, 11.5}})
                                                << 170.0 / 27.5;
        // The 10 ring stays: every later value is below it.
        QTest::newRow("10, 9, 8 innermost first")
            << rings({{10, 11.5}, {9, 27.5}, {8, 43.5}}) << 170.0 / 11.5;
        // A later 9 replaces an earlier 9 (not below the choice).
        QTest::newRow("equal values, later wins") << rings({{9, 40.0}, {9, 20.0}}) << 170.0 / 20.0;
        // Again the 9 ring is chosen: 170/34 = 5. The 10 ring of 17 mm would give 10. A 10 that
        // follows a 9 does not replace it, while a 10 that comes first is kept.
        QTest::newRow("values from 5 (rapid fire)")
            << rings({{5, 100.0}, {6, 80.0}, {7, 60.0}, {8, 40.0}, {9, 34.0}, {10, 17.0}}) << 5.0;
        QTest::newRow("no rings") << std::vector<ScoreRing>{} << 1.0;
        // 170/340 is 0.5, which is raised to 1 so that the deepest zoom never falls below the
        // whole card.
        QTest::newRow("a ring wider than the card") << rings({{1, 340.0}}) << 1.0;
        QTest::newRow("a ring of no size") << rings({{1, 0.0}}) << 1.0;
    }
    void maxZoomLetsTheChosenRingFillTheWidth() {
        QFETCH(std::vector<ScoreRing>, scoreRings);
        QFETCH(double, zoom);
        // The bounds of 165 mm differ from the 170 mm card on purpose: the expected values hold
        // only if the ring is measured against the card.
        QCOMPARE(maxZoom(face({170, 170}, {165, 165}, scoreRings)), zoom);
    }

    void maxZoomWithAnEmptyRingListIsOne() {
        TargetDefinition target = face({170, 170}, {165, 165});
        target.scoreRings = std::vector<ScoreRing>{};
        QCOMPARE(maxZoom(target), 1.0);
    }

    void pinchZoomIsClamped_data() {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("zoom");
        // The result is base times scale held between 1 and the maximum: 2 × 1.5 = 3 passes, 2 × 4
        // = 8 becomes 6, and 2 × 0.25 = 0.5 becomes 1.
        QTest::newRow("within") << 2.0 << 1.5 << 6.0 << 3.0;
        QTest::newRow("above the maximum") << 2.0 << 4.0 << 6.0 << 6.0;
        QTest::newRow("below the whole card") << 2.0 << 0.25 << 6.0 << 1.0;
        // When the limits cross, the lower one wins: 3 is above the maximum of 0.5, yet the result
        // is 1.
        QTest::newRow("maximum below one") << 1.0 << 3.0 << 0.5 << 1.0;
        // A NaN scale keeps the base zoom, since a NaN product would slip through ordinary
        // comparisons.
        QTest::newRow("scale not a number")
            << 2.0 << std::numeric_limits<double>::quiet_NaN() << 6.0 << 2.0;
    }
    void pinchZoomIsClamped() {
        QFETCH(double, base);
        QFETCH(double, scale);
        QFETCH(double, maximum);
        QFETCH(double, zoom);
        QCOMPARE(clampedZoom(base, scale, maximum), zoom);
    }

    void shotOutlineKeepsItsScreenWidth_data() {
        QTest::addColumn<std::optional<double>>("zoom");
        QTest::addColumn<double>("width");
        QTest::newRow("no zoom") << std::optional<double>() << 0.34;
        QTest::newRow("zoom 1") << std::optional<double>(1.0) << 0.34;
        // The width in face millimetres is divided by the zoom: 0.34/3.4 = 0.1.
        QTest::newRow("twice z0 of 1.7") << std::optional<double>(3.4) << 0.1;
        QTest::newRow("zoom 0 is no zoom") << std::optional<double>(0.0) << 0.34;
    }
    void shotOutlineKeepsItsScreenWidth() {
        QFETCH(std::optional<double>, zoom);
        QFETCH(double, width);
        QCOMPARE(shotOutlineWidth(0.34, zoom), width);
        // Zooming to twice a zoom halves the width in face millimetres.
        if (zoom && *zoom > 0) {
            QCOMPARE(shotOutlineWidth(0.34, 2.0 * *zoom), width / 2.0);
        }
    }

    void fitToContainCentresTheWholeCard() {
        // The smaller scale is used, 600/170 rather than 800/170, so the card becomes 600 × 600 px
        // with 100 px free at the left and right.
        const QTransform fit = fitToContain(QRectF(-85, -85, 170, 170), QRectF(0, 0, 800, 600));
        compareNear(fit.map(QPointF(0, 0)), {400, 300});
        compareNear(fit.map(QPointF(-85, -85)), {100, 0});
        compareNear(fit.map(QPointF(85, 85)), {700, 600});
        // A wide card in a tall area touches the sides.
        const QTransform wide = fitToContain(QRectF(-130, -75, 260, 150), QRectF(10, 20, 130, 400));
        compareNear(wide.map(QPointF(-130, -75)), {10, 220 - 37.5});
        compareNear(wide.map(QPointF(130, 75)), {140, 220 + 37.5});
    }

    void interactiveViewZoomsAboutTheAreaCentre() {
        const TargetDefinition target = face({170, 170}, {80, 60});
        const QRectF area(0, 0, 800, 600);
        const QTransform view = interactiveViewTransform(target, area, 2.0);
        compareNear(view.map(QPointF(0, 0)), {400, 300});
        // 85 mm is 300 px at the fit, 600 px at zoom 2.
        compareNear(view.map(QPointF(85, 0)), {1000, 300});
        // The pan is added in pixels after scaling, so zoom 2 does not double it: 1000 - 50 = 950
        // and 300 + 30 = 330.
        compareNear(interactiveViewTransform(target, area, 2.0, {-50, 30}).map(QPointF(85, 0)),
                    {950, 330});
    }

    void panIsLimitedToKeepTheFaceCoveringTheView_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::addColumn<QPointF>("clamped");
        // 170 mm card in 800 × 600: 600 × 600 at zoom 1, centred.
        QTest::newRow("zoom 1 stays centred") << 1.0 << QPointF(80, -40) << QPointF(0, 0);
        // 1200 × 1200 at zoom 2: ±200 across, ±300 down.
        QTest::newRow("zoom 2 within") << 2.0 << QPointF(150, -250) << QPointF(150, -250);
        // Each axis is limited separately to half of what the card exceeds the view by, and the
        // sign is kept: (1200 - 800)/2 = 200 and (1200 - 600)/2 = 300.
        QTest::newRow("zoom 2 beyond") << 2.0 << QPointF(500, -400) << QPointF(200, -300);
        // 720 × 720 at zoom 1.2: narrower than the view, taller than it.
        QTest::newRow("zoom 1.2") << 1.2 << QPointF(30, 100) << QPointF(0, 60);
    }
    void panIsLimitedToKeepTheFaceCoveringTheView() {
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        QFETCH(QPointF, clamped);
        compareNear(clampPan(face({170, 170}, {165, 165}), QRectF(0, 0, 800, 600), zoom, pan),
                    clamped);
    }

    void zoomAtAPointKeepsThatPointInPlace() {
        const TargetDefinition target = face({170, 170}, {165, 165});
        const QRectF area(0, 0, 800, 600);
        const QPointF focus(620, 140);
        const QPointF pan(-35, 12);
        const QPointF facePoint =
            interactiveViewTransform(target, area, 1.5, pan).inverted().map(focus);
        // The focus lies (220, -160) px from the area's centre. Less the old pan that is (255,
        // -172), which grows by 4/1.5 to (680, -458.67), so the new pan has to be (-460, 298.67).
        const QPointF newPan = panForZoomAt(area, focus, 1.5, 4.0, pan);
        compareNear(interactiveViewTransform(target, area, 4.0, newPan).map(facePoint), focus);
    }

    void detailShowsTheGroupCentredAndWhole_data() {
        QTest::addColumn<std::vector<QPointF>>("points");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("centre");
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        // 170 mm in 800 × 600: 600/170 pixels a millimetre at zoom 1; deepest zoom 170/27.5.
        QTest::newRow("a group up left, wider than tall")
            << std::vector<QPointF>{{-40, -20}, {40, -20}, {0, 30}} << 5.0
            << 800.0 / (90.0 * 600.0 / 170.0) << QPointF(0, 5);
        QTest::newRow("a group taller than wide")
            << std::vector<QPointF>{{10, -30}, {20, 40}} << 5.0 << 600.0 / (80.0 * 600.0 / 170.0)
            << QPointF(15, 5);
        // The 2 mm box alone would allow a zoom of 85, so the limit from the 9 ring applies.
        QTest::newRow("one hole: the deepest zoom")
            << std::vector<QPointF>{{12, -7}} << 1.0 << 170.0 / 27.5 << QPointF(12, -7);
        // The 240 mm box would need zoom 0.94, which is raised to 1. The group's centre is still
        // brought to the middle, although clampPan would allow no pan at zoom 1.
        QTest::newRow("wider than the face: zoom 1")
            << std::vector<QPointF>{{-100, 0}, {120, 0}} << 10.0 << 1.0 << QPointF(10, 0);
        // NaN must not reach the box around the points; zoom and centre have to equal those of the
        // first row.
        QTest::newRow("positions not measured are left out")
            << std::vector<QPointF>{{nan, nan}, {-40, -20}, {40, -20}, {0, 30}, {nan, 3}} << 5.0
            << 800.0 / (90.0 * 600.0 / 170.0) << QPointF(0, 5);
    }
    void detailShowsTheGroupCentredAndWhole() {
        QFETCH(std::vector<QPointF>, points);
        QFETCH(double, margin);
        QFETCH(double, zoom);
        QFETCH(QPointF, centre);
        const TargetDefinition target =
            face({170, 170}, {165, 165},
                 rings({{1, 155.5}, {7, 59.5}, {8, 43.5}, {9, 27.5}, {10, 11.5}}));
        // The area does not start at the origin, so a placement that forgot its offset would miss
        // the centre (500, 350).
        const QRectF area(100, 50, 800, 600);
        const ViewPlacement placement = detailPlacement(target, area, points, margin);
        QVERIFY2(std::abs(placement.zoom - zoom) < 1e-9,
                 qPrintable(QString::number(placement.zoom)));
        const QTransform view =
            interactiveViewTransform(target, area, placement.zoom, placement.pan);
        compareNear(view.map(centre), area.center());
        for (const QPointF& point : points) {
            // Points without a position have no hole to map, and at zoom 1 the group may be too
            // wide to fit, so containment is required only for deeper zooms.
            if (std::isfinite(point.x()) && std::isfinite(point.y()) && zoom > 1.0) {
                const QRectF hole = view.mapRect(
                    QRectF(point - QPointF(margin, margin), QSizeF(2 * margin, 2 * margin)));
                // Holes on the deciding side touch the area's edge exactly, so the area is widened
                // slightly to absorb rounding.
                QVERIFY(area.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(hole));
            }
        }
    }

    void detailOfNoPointIsTheWholeFace() {
        const TargetDefinition target = face({170, 170}, {165, 165});
        // Without points there is no box to size or centre, so the default placement is expected.
        QCOMPARE(detailPlacement(target, QRectF(0, 0, 800, 600), {}, 5.0), ViewPlacement{});
    }

    void cardZoomsToTheBoundsWidth() {
        // 170 mm card with 85 mm wide bounds: zoom 2 over the fit.
        const TargetDefinition target = face({170, 170}, {85, 60});
        QCOMPARE(cardZoom(target), 2.0);
        const QRectF card(50, 50, 100, 100);
        const QTransform transform = cardTransform(target, card);
        compareNear(transform.map(QPointF(0, 0)), card.center());
        // The bounds' half width reaches the card's edge.
        compareNear(transform.map(QPointF(42.5, 0)), {150, 100});
        // The scale is 100/170 × 2 px per mm in both directions, so 42.5 mm is 50 px upwards as
        // well. The card therefore shows more height than the 60 mm bounds.
        compareNear(transform.map(QPointF(0, -42.5)), {100, 50});
    }
};

// The class is declared in this source file, so its moc file has to be included after it, or the
// meta-object that lists the test slots would be undefined.
QTEST_MAIN(TestTargetViewGeometry)
#include "test_target_view_geometry.moc"
