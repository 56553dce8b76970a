/*
 * Paints a bar chart of how many shots of the current progress point fell on each ring. Everything
 * is worked out anew from the item's size and the font in each paint call, and nothing is kept
 * between calls.
 */
#include "ui/results/ring_bars_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "results/session_progress.h"
#include "ui/results/session_progress_model.h"
#include "ui/theme_model.h"

namespace tavik {

namespace {

constexpr qreal kGap = 4;

}  // namespace

RingBarsItem::RingBarsItem(QQuickItem* parent) : ChartItem(parent) {}

void RingBarsItem::paint(QPainter* painter) {
    // Without a model, a current point or a theme the item stays blank.
    const ProgressPoint* point = model() ? model()->current() : nullptr;
    if (!point || !theme()) {
        return;
    }
    const RingCounts& rings = point->rings;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font);

    const qreal slot = width() / RingCounts::kRings;
    // The row below this line holds the ring numbers.
    const qreal baseline = height() - metrics.height() - kGap;
    // The tallest bar leaves room for its count above it.
    const qreal tallest = std::max<qreal>(0, baseline - metrics.height() - kGap);
    // At least 1, so that a point with no counted shots does not divide by zero.
    const int most = std::max(rings.most(), 1);
    for (int k = 0; k < RingCounts::kRings; ++k) {
        // The highest ring stands at the left and 0 at the right.
        const int ring = RingCounts::kRings - 1 - k;
        const int count = rings.byRing[static_cast<std::size_t>(ring)];
        const qreal left = k * slot;
        // With 100 pixels for the tallest bar and 8 as the highest count, a count of 4 gives 50.
        // The product is floating-point, so nothing is cut off.
        const qreal barHeight = tallest * count / most;
        if (count > 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme()->accent());
            const QRectF bar(left + kGap / 2, baseline - barHeight, slot - kGap, barHeight);
            painter->drawRoundedRect(bar, 2, 2);
            painter->setPen(theme()->textPrimary());
            painter->drawText(
                QRectF(left, bar.top() - metrics.height() - kGap / 2, slot, metrics.height()),
                Qt::AlignHCenter | Qt::AlignBottom, QString::number(count));
        }
        painter->setPen(theme()->textSecondary());
        painter->drawText(QRectF(left, baseline + kGap, slot, metrics.height()),
                          Qt::AlignHCenter | Qt::AlignTop, QString::number(ring));
    }
    painter->setPen(QPen(theme()->strongDivider(), 1));
    painter->drawLine(QPointF(0, baseline), QPointF(width(), baseline));
}

}  // namespace tavik
