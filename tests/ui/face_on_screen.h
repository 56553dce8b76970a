#pragma once
// Whether the window shows the shooting screen's face as the face item holds it.

#include <QImage>
#include <QQuickItem>
#include <QRegion>
#include <QString>

#include "ui/shooting/shooting_page_model.h"
#include "ui/target_view_item.h"
#include "ui/ui_rig.h"

namespace uitest {

// Empty when the window shows the big face's own pixels wherever nothing lies over it (the
// corner panes, the start-match button, the shot list's shade at its left edge), else where it
// does not. The face reaches the screen as tiles, each redrawn only when its pixels change.
inline QString faceOnScreen(Rig& rig) {
    auto* view = qobject_cast<tavik::TargetViewItem*>(rig.item(QStringLiteral("targetView")));
    if (!view || view->shown().isNull()) {
        return QStringLiteral("no face shown");
    }
    rig.nextFrame();
    const QImage screen = rig.grab();
    const QImage& face = view->shown();
    const QPoint at = view->mapToScene(QPointF(0, 0)).toPoint();
    QRegion over(QRect(at, QSize(16, face.height())));
    for (const char* name : {"cornerPanes", "startMatchButton"}) {
        if (QQuickItem* item = rig.item(QLatin1String(name))) {
            over +=
                item->mapRectToScene(item->boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
        }
    }
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QPoint point = at + QPoint(x, y);
            if (!over.contains(point) && screen.valid(point) &&
                screen.pixel(point) != face.pixel(x, y)) {
                return QStringLiteral("the screen differs from the face at (%1, %2)").arg(x).arg(y);
            }
        }
    }
    return {};
}

}  // namespace uitest
