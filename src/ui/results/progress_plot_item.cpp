/*
 * Draws the progress plot and finds the point under a tap. Painting and hit testing both hand the
 * item's full rectangle, the model's progress and style() to the plot functions, so a tap is
 * measured against the same layout that is drawn. Nothing is cached: positions are worked out anew
 * at each call.
 */
#include "ui/results/progress_plot_item.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "results/progress_plot.h"
#include "results/session_progress.h"
#include "ui/results/session_progress_model.h"
#include "ui/theme_model.h"

namespace tavik {

namespace {

// How far from a point a tap still picks it: about a fingertip.
constexpr qreal kReach = 24;

}  // namespace

ProgressPlotItem::ProgressPlotItem(QQuickItem* parent) : ChartItem(parent) {}

ProgressPlotStyle ProgressPlotItem::style() const {
    ProgressPlotStyle style;
    style.font = labelFont();
    if (theme()) {
        style.grid = theme()->fade();
        style.label = theme()->textSecondary();
        style.axis = theme()->strongDivider();
        style.line = theme()->accent();
        style.chosenRing = theme()->textPrimary();
        style.chosenFill = theme()->surface();
    }
    if (model()) {
        // The weak pointer lets the style outlive the model; dates then come out empty.
        style.dateText = [model = QPointer<SessionProgressModel>(model())](std::int64_t at) {
            return model ? model->dateText(at) : QString();
        };
    }
    return style;
}

std::vector<QPointF> ProgressPlotItem::pointPositions() const {
    if (!model()) {
        return {};
    }
    return progressPointPositions(QRectF(0, 0, width(), height()), model()->progress(), style());
}

int ProgressPlotItem::pointAt(QPointF position) const {
    const std::vector<QPointF> positions = pointPositions();
    int nearest = -1;
    qreal best = kReach;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const qreal distance =
            std::hypot(positions[k].x() - position.x(), positions[k].y() - position.y());
        // The limit shrinks to the best distance so far: with points 20 and 9 away, the second
        // wins. A point exactly 24 away still counts, and of two equally near the later is taken.
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(k);
        }
    }
    return nearest;
}

void ProgressPlotItem::paint(QPainter* painter) {
    if (!model() || !theme()) {
        return;
    }
    paintProgressPlot(*painter, QRectF(0, 0, width(), height()), model()->progress(),
                      model()->currentIndex(), style());
}

}  // namespace tavik
