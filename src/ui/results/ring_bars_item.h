#pragma once

#include <qqmlintegration.h>

#include "ui/results/chart_item.h"

namespace tavik {

// The chosen session's match shots by ring: a bar for each integer score from 10 down to 0
// (the misses), its count above it and its ring below. The tens include the inner tens.
class RingBarsItem : public ChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RingBars)

public:
    explicit RingBarsItem(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;
};

}  // namespace tavik
