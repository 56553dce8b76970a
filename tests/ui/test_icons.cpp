/*
 * Checks the SVG icons in the program's resources by reading their markup and by examining their
 * rendered pixels. One data-driven test takes a single picture: it scans the XML for constructs
 * that are not allowed, then renders the picture and tests colour, padding and coverage pixel by
 * pixel. The other takes a pair of pictures and tests that their inks stay apart. Both work on the
 * output of the same render helper, so their pixel distances are multiples of its scale.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtTest>

// The program tints every icon by painting its rendered alpha in a theme colour, so an icon must
// be an opaque black shape on a transparent canvas, drawn only with elements the toolkit's SVG
// renderer draws the same everywhere.
namespace {

// The leading ":" makes this a path into the compiled-in Qt resources, so no icon is read from the
// disk.
QString resourcePath(const QString& name) {
    return QStringLiteral(":/assets/icons/") + name;
}

// Renders at four pixels per unit: fine enough to see the padding and the gaps between layers.
constexpr int kScale = 4;
// Units left empty along every edge, so a stroke's outer half is never cut off.
constexpr int kPadding = 2;

// The image takes its size from the view box, so a 24-unit icon becomes 96 by 96 px and one unit
// covers 4 px. Callers check first that the renderer is valid.
QImage render(QSvgRenderer& renderer) {
    const QSize size = renderer.viewBoxF().size().toSize() * kScale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Without this fill the alpha tests would read
    // leftovers as ink.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// What the file may use: plain shapes in black, no colour but through the tint.
QString disallowedMarkup(const QString& file) {
    // This is a list of what is allowed, so an element missing from it is reported, while the
    // attribute list below names what is refused.
    static const QStringList kElements = {
        QStringLiteral("svg"),    QStringLiteral("g"),        QStringLiteral("path"),
        QStringLiteral("circle"), QStringLiteral("ellipse"),  QStringLiteral("rect"),
        QStringLiteral("line"),   QStringLiteral("polyline"), QStringLiteral("polygon"),
        QStringLiteral("title"),  QStringLiteral("desc")};
    // A style or class could set a colour that the fill and stroke check below never sees, and the
    // opacity attributes would thin the alpha that the tint relies on.
    static const QStringList kAttributes = {
        QStringLiteral("style"),        QStringLiteral("class"),          QStringLiteral("opacity"),
        QStringLiteral("fill-opacity"), QStringLiteral("stroke-opacity"), QStringLiteral("href")};
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        // Failure is reported as a non-empty text, because the caller takes an empty result to
        // mean that the markup passed.
        return QStringLiteral("cannot be read");
    }
    QXmlStreamReader xml(&source);
    while (!xml.atEnd()) {
        // End tags, text and comments are skipped. Malformed XML also lands here: the reader then
        // counts as at its end, the loop stops, and the error is returned after it.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (!kElements.contains(xml.name())) {
            return QStringLiteral("element <%1>").arg(xml.name());
        }
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const auto name = attribute.name();
            const auto value = attribute.value();
            // The name comes without its namespace prefix, so xlink:href is caught as href.
            if (kAttributes.contains(name)) {
                return QStringLiteral("attribute %1").arg(name);
            }
            // The comparison is on the exact text: fill="#000" or fill="black" is reported
            // although it is black too. A missing fill passes, since SVG fills with black by
            // default.
            if ((name == QStringLiteral("fill") || name == QStringLiteral("stroke")) &&
                value != QStringLiteral("none") && value != QStringLiteral("#000000")) {
                return QStringLiteral("%1=\"%2\"").arg(name, value);
            }
        }
    }
    return xml.hasError() ? xml.errorString() : QString();
}

}  // namespace

class TestIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The SVG renderer warns about what it skips; a skipped part is a part the user never sees.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    // The column names and types must match the QFETCH calls of the test with the same name less
    // "_data". The side is the width and height of the view box in units.
    void iconIsOneTintableShapeOnItsGrid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("side");
        const QStringList icons = {
            QStringLiteral("shooting.svg"),
            QStringLiteral("electronic-target-frame.svg"),
            QStringLiteral("electronic-target-center.svg"),
            QStringLiteral("electronic-target.svg"),
            QStringLiteral("server.svg"),
            QStringLiteral("settings.svg"),
            QStringLiteral("bulb.svg"),
            QStringLiteral("forward-small.svg"),
            QStringLiteral("expand-down.svg"),
            QStringLiteral("dark.svg"),
            QStringLiteral("light.svg"),
            QStringLiteral("start-over.svg"),
            QStringLiteral("tab-shotlist.svg"),
            QStringLiteral("panel-move-left.svg"),
            QStringLiteral("number.svg"),
            QStringLiteral("compas.svg"),
            QStringLiteral("result.svg"),
            QStringLiteral("inner-ten.svg"),
            QStringLiteral("shots-small.svg"),
            QStringLiteral("direction/up.svg"),
            QStringLiteral("direction/down.svg"),
            QStringLiteral("direction/left.svg"),
            QStringLiteral("direction/right.svg"),
            QStringLiteral("direction/up-left.svg"),
            QStringLiteral("direction/up-right.svg"),
            QStringLiteral("direction/down-left.svg"),
            QStringLiteral("direction/down-right.svg"),
            QStringLiteral("direction/center.svg"),
        };
        for (const QString& icon : icons) {
            QTest::newRow(qPrintable(icon)) << icon << 24;
        }
        QTest::newRow("logo target") << QStringLiteral("logo/logo-64px-dark-target.svg") << 64;
        QTest::newRow("logo trace") << QStringLiteral("logo/logo-64px-dark-trace.svg") << 64;
    }

    void iconIsOneTintableShapeOnItsGrid() {
        QFETCH(QString, name);
        QFETCH(int, side);
        const QString path = resourcePath(name);
        QVERIFY2(QFile::exists(path),
                 qPrintable(path + QStringLiteral(" is not in the resources")));
        // The markup goes first, so a refused element is named in the failure instead of showing
        // up later as a puzzling pixel.
        const QString markup = disallowedMarkup(path);
        QVERIFY2(markup.isEmpty(), qPrintable(markup));

        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // The origin must be 0,0 as well as the size right, since the padding below is measured
        // from the image's edges.
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, side, side));

        const QImage image = render(renderer);
        // The margin is 2 * 4 = 8 px, so on a 96 px image the columns and rows 8 to 87 may hold
        // ink.
        const int margin = kPadding * kScale;
        const QRect inside = image.rect().adjusted(margin, margin, -margin, -margin);
        int painted = 0;
        int solid = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The cast holds because the image format stores one 32-bit ARGB value per pixel, the
            // layout of QRgb.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                if (qAlpha(pixel) == 0) {
                    continue;
                }
                ++painted;
                // Antialiased edge pixels count as painted but not as solid, so a shape that is
                // faint throughout leaves this at zero.
                solid += qAlpha(pixel) == 255 ? 1 : 0;
                // Premultiplied black stays zero at every coverage; any colour shows up here.
                QVERIFY2((pixel & 0x00FFFFFF) == 0,
                         qPrintable(QStringLiteral("colour at %1,%2").arg(x).arg(y)));
                QVERIFY2(inside.contains(x, y),
                         qPrintable(QStringLiteral("drawn into the padding at %1,%2 (of %3 px)")
                                        .arg(x)
                                        .arg(y)
                                        .arg(image.width())));
            }
        }
        QVERIFY2(solid > 0, "nothing is drawn at full opacity");
        QVERIFY2(painted < image.width() * image.height(), "the whole canvas is painted");
    }

    // Two pictures the program draws over each other, each in its own tint: they must share one
    // canvas and keep apart, or one colour would hide or bleed into the other.
    void layeredPicturesFitTogether_data() {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("above");
        QTest::addColumn<bool>("concentric");
        // The flag asks for a shared centre and for the upper ink to lie within the lower one's
        // bounds; the logo pair is excused from both.
        QTest::newRow("device tab") << QStringLiteral("electronic-target-frame.svg")
                                    << QStringLiteral("electronic-target-center.svg") << true;
        QTest::newRow("logo") << QStringLiteral("logo/logo-64px-dark-target.svg")
                              << QStringLiteral("logo/logo-64px-dark-trace.svg") << false;
    }

    void layeredPicturesFitTogether() {
        QFETCH(QString, below);
        QFETCH(QString, above);
        QFETCH(bool, concentric);
        QSvgRenderer lower(resourcePath(below));
        QSvgRenderer upper(resourcePath(above));
        QVERIFY(lower.isValid() && upper.isValid());
        // Equal view boxes also give both images the same size, which lets the loops below use one
        // pair of coordinates for both.
        QCOMPARE(upper.viewBoxF(), lower.viewBoxF());
        QCOMPARE(upper.defaultSize(), lower.defaultSize());

        // At least one unit of clear canvas between the two, so the tints never touch.
        const QImage lowerImage = render(lower);
        const QImage upperImage = render(upper);
        const QRect canvas = lowerImage.rect();
        QRect lowerInk;
        QRect upperInk;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                // Uniting with an empty QRect changes nothing, so the rectangle grows to the
                // bounding box of the painted pixels.
                lowerInk |= qAlpha(lowerImage.pixel(x, y)) > 0 ? QRect(x, y, 1, 1) : QRect();
                if (qAlpha(upperImage.pixel(x, y)) == 0) {
                    continue;
                }
                upperInk |= QRect(x, y, 1, 1);
                // This is a square of 9 by 9 px around the upper pixel, reaching one unit to every
                // side and corner. It is cut to the canvas because pixel() needs valid
                // coordinates: at x = 0 it spans columns 0 to 4.
                const QRect near = QRect(x - kScale, y - kScale, 2 * kScale + 1, 2 * kScale + 1)
                                       .intersected(canvas);
                // QRect's bottom and right are the last row and column inside it, hence <=.
                for (int ny = near.top(); ny <= near.bottom(); ++ny) {
                    for (int nx = near.left(); nx <= near.right(); ++nx) {
                        QVERIFY2(qAlpha(lowerImage.pixel(nx, ny)) == 0,
                                 qPrintable(QStringLiteral("layers meet near %1,%2 (of %3 px)")
                                                .arg(x)
                                                .arg(y)
                                                .arg(canvas.width())));
                    }
                }
            }
        }
        if (concentric) {
            // Centres are whole pixels, so ink over columns 8 to 87 and ink over 8 to 86 both give
            // 47.
            QCOMPARE(upperInk.center(), lowerInk.center());
            // Bounding boxes are compared here, not shapes. A layer without ink fails, as an empty
            // rectangle neither contains nor is contained.
            QVERIFY(lowerInk.contains(upperInk));
        }
    }
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
