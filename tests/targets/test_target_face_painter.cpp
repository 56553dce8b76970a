#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

#include "session/session_types.h"
#include "targets/catalogue.h"
#include "targets/target_colours.h"
#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"

using namespace tavik;

namespace {

// Whatever the painter leaves unpainted keeps this colour.
constexpr QRgb kUnpainted = qRgb(255, 0, 255);

UnitValue mm(double value) {
    return {UnitValueUnits::mm, value};
}

TargetElement element(
    TargetElementCategory category, TargetColorType fill, TargetColorType stroke,
    std::variant<RectangleShape, EllipseShape, ScoreRingTextShape, PolygonShape> shape) {
    TargetElement result;
    result.type = std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, RectangleShape>) {
                return TargetElementType::rectangle;
            } else if constexpr (std::is_same_v<T, EllipseShape>) {
                return TargetElementType::ellipse;
            } else if constexpr (std::is_same_v<T, ScoreRingTextShape>) {
                return TargetElementType::scoreRingText;
            } else {
                return TargetElementType::polygon;
            }
        },
        shape);
    result.category = category;
    result.fillType = fill;
    result.strokeType = stroke;
    result.shape = std::move(shape);
    return result;
}

// A card of `size` millimetres centred on the rings, white, with bounds of
// half its size (so z0 = 2) and nothing else on it.
TargetDefinition blankFace(double size, double shotStrokeWidth = 0.5) {
    TargetDefinition target;
    target.uuid = QStringLiteral("blank");
    target.worldRect = {mm(size), mm(size), mm(-size / 2), mm(-size / 2)};
    target.bounds = {size / 2, size / 2, -size / 4, -size / 4};
    target.shotStrokeWidth = shotStrokeWidth;
    target.elements.push_back(element(TargetElementCategory::background, TargetColorType::white,
                                      TargetColorType::transparent,
                                      RectangleShape{-size / 2, -size / 2, size, size}));
    return target;
}

ScoreRingTextShape ringText(double radius, double direction, double height) {
    ScoreRingTextShape text;
    text.ringRadius = radius;
    text.prevRingRadius = radius;
    text.direction = direction;
    text.fontHeight = height;
    text.text = QStringLiteral("8");
    return text;
}

// A 100 mm card whose elements try each painting rule once.
TargetDefinition ruleFace() {
    TargetDefinition target = blankFace(100);
    using C = TargetElementCategory;
    using K = TargetColorType;
    // Score marks are hit zones, not print: never painted, even when black.
    target.elements.push_back(
        element(C::scoreMark, K::black, K::black, EllipseShape{-20, -20, 40, 40}));
    // A ring text is painted whatever its category.
    target.elements.push_back(element(C::none, K::transparent, K::black, ringText(30, 0, 12)));
    // A text in "transparent" is invisible.
    target.elements.push_back(
        element(C::scoreRing, K::transparent, K::transparent, ringText(30, 180, 12)));
    TargetElement custom =
        element(C::black, K::custom, K::transparent, PolygonShape{{{-10, 30}, {10, 30}, {0, 45}}});
    custom.customFillColor = 0xFF1E88E5;
    target.elements.push_back(custom);
    target.elements.push_back(
        element(C::none, K::black, K::black, PolygonShape{{{-45, -45}, {-35, -45}, {-35, -35}}}));
    target.elements.push_back(
        element(C::title, K::black2, K::black, RectangleShape{20, -45, 20, 10}));
    return target;
}

Shot shot(double x, double y, std::int64_t number, double caliber = 10.0) {
    Shot result;
    result.x = x;
    result.y = y;
    result.number = number;
    result.time = 1000 + number;
    result.caliber = caliber;
    return result;
}

template <typename Shots = std::vector<Shot>>
QImage render(const TargetDefinition& target, QSize size, const Shots& shots = {},
              std::optional<Shot> current = std::nullopt, std::optional<double> zoom = std::nullopt,
              const TargetColours& colours = TargetColours::light()) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(kUnpainted);
    QPainter painter(&image);
    paintTargetFace(painter, QRectF(QPointF(0, 0), QSizeF(size)), target, shots, current, zoom,
                    colours);
    return image;
}

// The pixel under a face point when the face fills the whole image.
QRgb pixelAt(const QImage& image, const TargetDefinition& target, QPointF facePoint) {
    const QPointF p = fitToContain(worldRectMm(target), QRectF(image.rect())).map(facePoint);
    return image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// The pixels within `radius` millimetres (a square) of a face point.
QRect boxAround(const QImage& image, const TargetDefinition& target, QPointF facePoint,
                double radius) {
    const QTransform fit = fitToContain(worldRectMm(target), QRectF(image.rect()));
    return fit.mapRect(QRectF(facePoint - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)))
        .toAlignedRect()
        .intersected(image.rect());
}

template <typename Predicate>
int countPixels(const QImage& image, const QRect& box, Predicate predicate) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            count += predicate(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int distance(QRgb a, QRgb b) {
    const auto square = [](int d) { return d * d; };
    return square(qRed(a) - qRed(b)) + square(qGreen(a) - qGreen(b)) + square(qBlue(a) - qBlue(b));
}

// Pixels nearer to `colour` than to `background`: glyph strokes are a pixel or
// two wide, so most of their pixels are blends.
int countNearer(const QImage& image, const QRect& box, const QColor& colour,
                const QColor& background) {
    return countPixels(image, box, [&](QRgb pixel) {
        return distance(pixel, colour.rgb()) < distance(pixel, background.rgb());
    });
}

int countColour(const QImage& image, const QRect& box, QRgb colour) {
    return countPixels(image, box, [&](QRgb pixel) { return pixel == colour; });
}

QString describe(QRgb pixel) {
    return QColor::fromRgba(pixel).name(QColor::HexArgb);
}

#define COMPARE_PIXEL(actual, expected) QCOMPARE(describe(actual), describe(expected))

}  // namespace

class TestTargetFacePainter : public QObject {
    Q_OBJECT

    std::vector<TargetRef> m_catalogue;

    const TargetDefinition& shipped(const char* name) {
        for (const TargetRef& target : m_catalogue) {
            if (target->name == QLatin1String(name)) {
                return *target;
            }
        }
        qFatal("no %s in the shipped catalogue", name);
    }

private Q_SLOTS:
    void initTestCase() {
        QFile file(shippedCataloguePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_catalogue = parseCatalogue(file.readAll());
    }

    void shippedFaceUsesTheThemeColours_data() {
        QTest::addColumn<TargetColours>("colours");
        QTest::newRow("light") << TargetColours::light();
        QTest::newRow("dark") << TargetColours::dark();
    }
    void shippedFaceUsesTheThemeColours() {
        QFETCH(TargetColours, colours);
        const TargetDefinition& pistol = shipped("10 m Air Pistol");
        const QImage image =
            render(pistol, {600, 600}, std::vector<Shot>{}, std::nullopt, std::nullopt, colours);
        // In the black between the 9 and 8 ring lines, off the axes where the numbers sit.
        COMPARE_PIXEL(pixelAt(image, pistol, {12.7, 12.7}), colours.black.rgb());
        // In the white between the 3 and 2 ring lines, and at the card's corner.
        COMPARE_PIXEL(pixelAt(image, pistol, {46.5, -46.5}), colours.white.rgb());
        COMPARE_PIXEL(pixelAt(image, pistol, {-84, 84}), colours.white.rgb());
        // The numbers: white on the black (8), black on the white (3).
        QVERIFY(countNearer(image, boxAround(image, pistol, {17.75, 0}, 2.4), colours.white,
                            colours.black) > 15);
        QVERIFY(countNearer(image, boxAround(image, pistol, {0, -57.75}, 2.4), colours.black,
                            colours.white) > 15);
        QCOMPARE(countColour(image, image.rect(), kUnpainted), 0);
    }

    void elementsFollowTheirCategoryAndColourKinds() {
        const TargetDefinition target = ruleFace();
        const TargetColours colours = TargetColours::light();
        const QImage image = render(target, {200, 200});
        COMPARE_PIXEL(pixelAt(image, target, {0, 0}), colours.white.rgb());
        QVERIFY(countNearer(image, boxAround(image, target, {30, 0}, 6), colours.black,
                            colours.white) > 30);
        const QRect hiddenText = boxAround(image, target, {-30, 0}, 6);
        QCOMPARE(countColour(image, hiddenText, colours.white.rgb()),
                 hiddenText.width() * hiddenText.height());
        COMPARE_PIXEL(pixelAt(image, target, {0, 35}), qRgb(0x1E, 0x88, 0xE5));
        COMPARE_PIXEL(pixelAt(image, target, {-37, -43}), colours.white.rgb());
        COMPARE_PIXEL(pixelAt(image, target, {30, -40}), colours.black2.rgb());
    }

    void changedDefinitionIsNotPaintedFromTheCache() {
        clearFaceGeometryCache();
        TargetDefinition target = ruleFace();
        const QImage before = render(target, {200, 200});
        (void)render(target, {100, 100});
        QCOMPARE(faceGeometryCacheSize(), std::size_t{1});
        // The same definition object, its score mark now printed black.
        target.elements[1].category = TargetElementCategory::black;
        const QImage after = render(target, {200, 200});
        COMPARE_PIXEL(pixelAt(before, target, {0, 0}), TargetColours::light().white.rgb());
        COMPARE_PIXEL(pixelAt(after, target, {0, 0}), TargetColours::light().black.rgb());
    }

    void currentShotIsDrawnLastInItsOwnFill() {
        const TargetDefinition target = blankFace(100);
        const TargetColours colours = TargetColours::light();
        // Two holes at one place: the later one in the list would cover the first.
        const ShotList shots{shot(0, 0, 1), shot(0, 0, 2), shot(-30, 0, 3)};
        Shot current = shot(0, 0, 1);
        current.direction = ShotDirection::upLeft;  // not part of shot equality
        const QImage image = render(target, {200, 200}, shots, current);
        COMPARE_PIXEL(pixelAt(image, target, {0, 0}), colours.currentShotFill.rgb());
        COMPARE_PIXEL(pixelAt(image, target, {-30, 0}), colours.shotFill.rgb());
    }

    void currentShotIsDrawnOnce() {
        // With a half-transparent fill a second coat would show. The theme's
        // colours are opaque; these are only for the test, on holes without
        // an outline (which would show through such a fill).
        TargetColours colours = TargetColours::light();
        colours.currentShotFill = QColor(0, 0, 0, 128);
        QImage once(1, 1, QImage::Format_ARGB32);
        once.fill(colours.white);
        QPainter(&once).fillRect(0, 0, 1, 1, colours.currentShotFill);

        const TargetDefinition target = blankFace(100, 0.0);
        const std::vector<Shot> shots{shot(-20, 0, 1), shot(20, 0, 2)};
        const QImage image =
            render(target, {200, 200}, shots, shot(20, 0, 2), std::nullopt, colours);
        COMPARE_PIXEL(pixelAt(image, target, {20, 0}), once.pixel(0, 0));
    }

    void marksFollowTheCallersTransform_data() {
        QTest::addColumn<QTransform>("transform");
        QTest::newRow("none") << QTransform();
        QTest::newRow("zoom 2 about the centre") << zoomAbout({100, 100}, 2.0);
        QTest::newRow("mirrored") << QTransform(-1, 0, 0, 1, 200, 0);
        QTest::newRow("turned a quarter")
            << QTransform().translate(100, 100).rotate(90).translate(-100, -100);
        QTest::newRow("squeezed") << QTransform::fromScale(1.0, 0.5);
    }
    void marksFollowTheCallersTransform() {
        QFETCH(QTransform, transform);
        const TargetDefinition target = blankFace(100);
        const TargetColours colours = TargetColours::light();
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(kUnpainted);
        {
            QPainter painter(&image);
            painter.setTransform(transform);
            paintTargetFace(painter, QRectF(0, 0, 200, 200), target,
                            std::vector<Shot>{shot(20, 10, 1), shot(-20, 10, 2)}, shot(-20, 10, 2),
                            std::nullopt, colours);
        }
        const QTransform toImage =
            fitToContain(worldRectMm(target), QRectF(0, 0, 200, 200)) * transform;
        const auto pixel = [&](QPointF facePoint) {
            const QPoint p = toImage.map(facePoint).toPoint();
            return image.pixel(p);
        };
        COMPARE_PIXEL(pixel({20, 10}), colours.shotFill.rgb());
        COMPARE_PIXEL(pixel({-20, 10}), colours.currentShotFill.rgb());
        COMPARE_PIXEL(pixel({0, -20}), colours.white.rgb());
        // Beyond the hole and its outline (5.25 mm from its centre).
        COMPARE_PIXEL(pixel({20, 10 - 7.5}), colours.white.rgb());
    }

    void currentShotOutsideTheListIsNotDrawn() {
        const TargetDefinition target = blankFace(100);
        const TargetColours colours = TargetColours::dark();
        const std::vector<Shot> shots{shot(-20, 0, 1), shot(20, 0, 2)};
        const QImage image =
            render(target, {200, 200}, shots, shot(0, 0, 3), std::nullopt, colours);
        QCOMPARE(countColour(image, image.rect(), colours.currentShotFill.rgb()), 0);
        COMPARE_PIXEL(pixelAt(image, target, {-20, 0}), colours.shotFill.rgb());
        COMPARE_PIXEL(pixelAt(image, target, {20, 0}), colours.shotFill.rgb());
        COMPARE_PIXEL(pixelAt(image, target, {0, 0}), colours.white.rgb());
    }

    void shotOutlineThinsWithTheZoom() {
        // 20 mm card at 10 px/mm; z0 = 2. A 10 mm hole with a 2 mm outline at
        // zoom 1 has a 1 mm outline at z0 (4.5 … 5.5 mm from its centre) and
        // 0.5 mm at twice z0 (4.75 … 5.25 mm).
        const TargetDefinition target = blankFace(20, 2.0);
        const TargetColours colours = TargetColours::light();
        const std::vector<Shot> shots{shot(0, 0, 1)};
        const double z0 = initialZoom(target);
        QCOMPARE(z0, 2.0);
        const QImage atZ0 = render(target, {200, 200}, shots, std::nullopt, z0);
        const QImage atTwice = render(target, {200, 200}, shots, std::nullopt, 2 * z0);
        // Pixel 146 spans 4.6 … 4.7 mm from the centre, pixel 153 5.3 … 5.4 mm.
        COMPARE_PIXEL(atZ0.pixel(146, 100), colours.shotOutline.rgb());
        COMPARE_PIXEL(atTwice.pixel(146, 100), colours.shotFill.rgb());
        COMPARE_PIXEL(atZ0.pixel(153, 100), colours.shotOutline.rgb());
        COMPARE_PIXEL(atTwice.pixel(153, 100), colours.white.rgb());
    }

    void interactiveViewZoomsPansAndClips() {
        // 20 mm card in a 160 px area: 8 px/mm, 16 px/mm at zoom 2. The 2 mm
        // outline of zoom 1 is 1 mm at zoom 2: 16 px either way.
        const TargetDefinition target = blankFace(20, 2.0);
        const TargetColours colours = TargetColours::light();
        const QRectF area(20, 20, 160, 160);
        const QPointF pan(10, -5);
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(kUnpainted);
        {
            QPainter painter(&image);
            paintTargetView(painter, area, target, std::vector<Shot>{shot(1, 0, 1, 4.0)},
                            std::nullopt, 2.0, pan, colours);
        }
        const QPoint centre =
            interactiveViewTransform(target, area, 2.0, pan).map(QPointF(1, 0)).toPoint();
        QCOMPARE(centre, QPoint(126, 95));
        // Radius 32 px; outline 24 … 40 px from the centre.
        COMPARE_PIXEL(image.pixel(centre + QPoint(20, 0)), colours.shotFill.rgb());
        COMPARE_PIXEL(image.pixel(centre + QPoint(30, 0)), colours.shotOutline.rgb());
        COMPARE_PIXEL(image.pixel(centre + QPoint(44, 0)), colours.white.rgb());
        // The zoomed card reaches beyond the area, which clips it.
        COMPARE_PIXEL(image.pixel(25, 95), colours.white.rgb());
        COMPARE_PIXEL(image.pixel(15, 95), kUnpainted);
        COMPARE_PIXEL(image.pixel(185, 95), kUnpainted);
    }

    void cardIsZoomedToTheBoundsAndClipped() {
        const TargetDefinition& pistol = shipped("10 m Air Pistol");
        const TargetColours colours = TargetColours::light();
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(kUnpainted);
        {
            QPainter painter(&image);
            paintTargetCard(painter, QRectF(50, 50, 100, 100), pistol, ShotList{},
                            std::optional<Shot>(), colours);
        }
        COMPARE_PIXEL(image.pixel(49, 100), kUnpainted);
        COMPARE_PIXEL(image.pixel(150, 100), kUnpainted);
        COMPARE_PIXEL(image.pixel(50, 100), colours.white.rgb());
        // 165 mm bounds across 100 px: the black (59.5 mm) ends 18 px from the
        // centre, 12.75 px along the diagonal, which is free of numbers.
        COMPARE_PIXEL(image.pixel(104, 100), colours.black.rgb());
        COMPARE_PIXEL(image.pixel(110, 110), colours.black.rgb());
        COMPARE_PIXEL(image.pixel(120, 120), colours.white.rgb());
    }

    void sightingMarkerFillsTheTopRightCorner() {
        const QPainterPath path = sightingMarkerPath({200, 100}, 48, 48);
        QVERIFY(path.contains(QPointF(198, 2)));
        QVERIFY(path.contains(QPointF(160, 2)));
        QVERIFY(path.contains(QPointF(198, 40)));
        QVERIFY(!path.contains(QPointF(160, 40)));  // beyond the slanted side
        QVERIFY(!path.contains(QPointF(140, 2)));
        QVERIFY(!path.contains(QPointF(198, 60)));

        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintSightingMarker(painter, {200, 100}, 48, 48, TargetColours::dark().sightingMarker);
        }
        COMPARE_PIXEL(image.pixel(195, 3), TargetColours::dark().sightingMarker.rgb());
        COMPARE_PIXEL(image.pixel(160, 40), qRgb(255, 255, 255));
    }
};

QTEST_MAIN(TestTargetFacePainter)
#include "test_target_face_painter.moc"
