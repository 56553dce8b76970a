// Where the window opens: within the screen's available area, maximized on a small screen,
// else at its last frame brought within reach, else at its usual size centred.

#include <QtTest>

#include "settings/window_geometry.h"

using namespace tavik;

Q_DECLARE_METATYPE(std::optional<tavik::WindowGeometry>)

class TestWindowGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void place_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<std::optional<WindowGeometry>>("remembered");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("maximized");
        const QRect fullHd(0, 0, 1920, 1040);
        // A 1280 × 800 screen at 150 %: 853 × 533 device-independent pixels, less a panel.
        const QRect tablet(0, 0, 853, 501);
        QTest::newRow("small screen, nothing remembered: maximized")
            << tablet << std::optional<WindowGeometry>() << tablet << true;
        QTest::newRow("small screen, a big frame remembered: maximized all the same")
            << tablet << std::optional(WindowGeometry{QRect(10, 10, 1600, 1000), false}) << tablet
            << true;
        // The position comes from halving the space left over: (1920 - 1280) / 2 = 320 and (1040 -
        // 800) / 2 = 120.
        QTest::newRow("large screen, nothing remembered: usual size centred")
            << fullHd << std::optional<WindowGeometry>() << QRect(320, 120, 1280, 800) << false;
        QTest::newRow("remembered frame that fits")
            << fullHd << std::optional(WindowGeometry{QRect(100, 50, 1400, 900), false})
            << QRect(100, 50, 1400, 900) << false;
        // The rectangle stays the remembered frame and only the flag is set, unlike on the small
        // screen, where the rectangle is the whole area.
        QTest::newRow("remembered maximized")
            << fullHd << std::optional(WindowGeometry{QRect(100, 50, 1400, 900), true})
            << QRect(100, 50, 1400, 900) << true;
        // The size is kept and the position pulled back until the far edges touch those of the
        // area: 1920 - 1300 = 620 and 1040 - 820 = 220.
        QTest::newRow("remembered off the right and bottom: moved back")
            << fullHd << std::optional(WindowGeometry{QRect(1500, 900, 1300, 820), false})
            << QRect(620, 220, 1300, 820) << false;
        // The frame is cut to 1920 × 1040, which leaves 0,0 as the only position. It is not marked
        // maximized although it fills the area.
        QTest::newRow("remembered larger than the screen: shrunk to it")
            << fullHd << std::optional(WindowGeometry{QRect(-50, -20, 2500, 1400), false}) << fullHd
            << false;
        // The area starts at x = 1920, so 10 is raised to 1920. For y, 10 lies between 0 and 900 -
        // 820 = 80 and stays.
        QTest::newRow("screen with an offset (a second screen)")
            << QRect(1920, 0, 1600, 900)
            << std::optional(WindowGeometry{QRect(10, 10, 1300, 820), false})
            << QRect(1920, 10, 1300, 820) << false;
        // A frame this small is dropped whole, position included: the result is the same as with
        // nothing remembered.
        QTest::newRow("remembered below the minimum: usual size")
            << fullHd << std::optional(WindowGeometry{QRect(10, 10, 100, 80), false})
            << QRect(320, 120, 1280, 800) << false;
    }
    void place() {
        QFETCH(QRect, available);
        QFETCH(std::optional<WindowGeometry>, remembered);
        QFETCH(QRect, rect);
        QFETCH(bool, maximized);
        const WindowGeometry placed = WindowGeometry::place(available, remembered);
        QCOMPARE(placed.rect, rect);
        QCOMPARE(placed.maximized, maximized);
        // QRect::contains counts the edges as inside, so a frame equal to the area passes too.
        QVERIFY(available.contains(placed.rect));
    }

    void text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("normal") << QStringLiteral("10,20,1300,820") << true;
        // A negative position is allowed, while a width of 0 below is refused.
        QTest::newRow("maximized") << QStringLiteral("-8,-8,1300,820,maximized") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("three numbers") << QStringLiteral("10,20,1300") << false;
        QTest::newRow("not a number") << QStringLiteral("10,x,1300,820") << false;
        QTest::newRow("zero width") << QStringLiteral("10,20,0,820") << false;
        QTest::newRow("unknown flag") << QStringLiteral("10,20,1300,820,huge") << false;
    }
    void text() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<WindowGeometry> read = WindowGeometry::fromText(text);
        QCOMPARE(read.has_value(), valid);
        if (read) {
            // Reading and writing must agree to the character, so toText adds no spaces and writes
            // the flag only when it is set.
            QCOMPARE(read->toText(), text);
        }
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "test_window_geometry.moc"
