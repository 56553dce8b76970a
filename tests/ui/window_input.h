#pragma once

// Real input on the program's window: mouse presses, moves and releases, touch points and the
// wheel, sent to the QQuickWindow as the platform would send them.

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace uitest {

// A point of the window, given in an item's own coordinates.
inline QPoint at(QQuickItem* item, QPointF local) {
    return item->mapToScene(local).toPoint();
}

inline QPoint centreOf(QQuickItem* item) {
    return at(item, QPointF(item->width() / 2, item->height() / 2));
}

inline void tap(QQuickWindow* window, QPoint point) {
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
}

// A mouse drag in small steps, as a hand moves, then the release.
inline void mouseDrag(QQuickWindow* window, QPoint from, QPoint to, int steps = 12) {
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        const QPoint step = from + (to - from) * i / steps;
        QTest::mouseMove(window, step, 16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, to, 16);
}

// The window's touch screen.
inline QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// One finger pressed, moved in steps and lifted.
inline void touchDrag(QQuickWindow* window, QPoint from, QPoint to, int steps = 12) {
    QTest::touchEvent(window, touchScreen()).press(0, from, window);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(16);
        QTest::touchEvent(window, touchScreen()).move(0, from + (to - from) * i / steps, window);
    }
    QTest::touchEvent(window, touchScreen()).release(0, to, window);
}

// Two fingers about centre, from `fromGap` apart to `toGap` apart, horizontally.
inline void pinch(QQuickWindow* window, QPoint centre, int fromGap, int toGap, int steps = 12) {
    const auto left = [&](int gap) { return centre - QPoint(gap / 2, 0); };
    const auto right = [&](int gap) { return centre + QPoint(gap / 2, 0); };
    QTest::touchEvent(window, touchScreen())
        .press(0, left(fromGap), window)
        .press(1, right(fromGap), window);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(16);
        const int gap = fromGap + (toGap - fromGap) * i / steps;
        QTest::touchEvent(window, touchScreen())
            .move(0, left(gap), window)
            .move(1, right(gap), window);
    }
    QTest::touchEvent(window, touchScreen())
        .release(0, left(toGap), window)
        .release(1, right(toGap), window);
}

// One notch of a mouse wheel (positive: away from the user).
inline void wheel(QQuickWindow* window, QPoint point, int notches) {
    QWheelEvent event(point, window->mapToGlobal(point), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

}  // namespace uitest
