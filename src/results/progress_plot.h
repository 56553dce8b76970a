#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "results/session_progress.h"

namespace tavik {

// The plot of a face's progress, as the progress sheet and the printed result sheet draw it:
// the average of each session's match shots against the session's date, the points joined by a
// line, the chosen session's point marked, the values at the left and the dates below.

struct ProgressPlotStyle {
    QFont font;
    QColor grid;
    QColor label;
    QColor axis;
    QColor line;
    // The chosen point's ring and the fill inside it.
    QColor chosenRing;
    QColor chosenFill;
    // Sizes in the painter's units.
    qreal lineWidth = 2;
    qreal pointRadius = 4;
    qreal chosenRadius = 7;
    // Room between the plot's frame and its outermost points, so that no point sits on an axis.
    qreal inset = 14;
    qreal labelGap = 6;
    // Room the labels leave at the plot's sides.
    qreal edge = 2;
    // The date of a session, as its labels write it.
    std::function<QString(std::int64_t)> dateText;
};

// Where the points of progress lie in bounds, in its order; `device` measures the labels (the
// screen's metrics when null).
[[nodiscard]] std::vector<QPointF> progressPointPositions(const QRectF& bounds,
                                                          const SessionProgress& progress,
                                                          const ProgressPlotStyle& style,
                                                          const QPaintDevice* device = nullptr);

// Paints the plot into bounds; `chosen` is the index of the marked point (-1: none).
void paintProgressPlot(QPainter& painter, const QRectF& bounds, const SessionProgress& progress,
                       int chosen, const ProgressPlotStyle& style,
                       const QPaintDevice* device = nullptr);

}  // namespace tavik
