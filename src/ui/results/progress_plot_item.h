#pragma once

#include <qqmlintegration.h>
#include <QPointF>
#include <QRectF>
#include <vector>

#include "results/progress_plot.h"
#include "ui/results/chart_item.h"

namespace tavik {

// The plot of a face's progress: the average of each session's match shots against the
// session's date, the points joined by a line, the chosen session's point marked, the values
// at the left and the dates below.
class ProgressPlotItem : public ChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProgressPlot)

public:
    explicit ProgressPlotItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The point under position (in item coordinates), within a finger's reach; -1 for none.
    [[nodiscard]] Q_INVOKABLE int pointAt(QPointF position) const;

    // Where the points are drawn, in item coordinates, in the model's order.
    [[nodiscard]] std::vector<QPointF> pointPositions() const;

private:
    // The theme's colours and font, and the model's dates.
    [[nodiscard]] ProgressPlotStyle style() const;
};

}  // namespace tavik
