#include "ui/results/progress_plot_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "results/session_progress.h"
#include "session/number_format.h"
#include "ui/results/session_progress_model.h"
#include "ui/theme_model.h"

namespace tavik {

namespace {

// Room between the plot's frame and its outermost points, so that no point sits on an axis.
constexpr qreal kInset = 14;
constexpr qreal kPointRadius = 4;
constexpr qreal kChosenRadius = 7;
// How far from a point a tap still picks it: about a fingertip.
constexpr qreal kReach = 24;
constexpr qreal kLabelGap = 6;
// Room the labels leave at the item's sides, clear of the focus frame around it.
constexpr qreal kEdge = 2;

ValueAxis axisOf(const SessionProgress& progress) {
    if (progress.points.empty()) {
        return valueAxisFor(9.0, 10.0);
    }
    const auto [low, high] = std::minmax_element(
        progress.points.begin(), progress.points.end(),
        [](const ProgressPoint& a, const ProgressPoint& b) { return a.average < b.average; });
    return valueAxisFor(low->average, high->average);
}

// The axis' values from low to high, computed from whole steps so that no sum drifts.
std::vector<double> ticksOf(const ValueAxis& axis) {
    std::vector<double> ticks;
    const auto steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
    for (int k = 0; k <= steps; ++k) {
        ticks.push_back(axis.low + k * axis.step);
    }
    return ticks;
}

QString tickText(double value, const ValueAxis& axis) {
    return axis.step < 1.0 ? oneDecimalText(value) : wholeText(std::llround(value));
}

}  // namespace

ProgressPlotItem::ProgressPlotItem(QQuickItem* parent) : ChartItem(parent) {}

QRectF ProgressPlotItem::plotArea() const {
    const QFontMetricsF metrics(labelFont());
    qreal labels = 0;
    if (model()) {
        const ValueAxis axis = axisOf(model()->progress());
        for (const double tick : ticksOf(axis)) {
            labels = std::max(labels, metrics.horizontalAdvance(tickText(tick, axis)));
        }
    }
    const qreal left = labels + kLabelGap;
    const qreal top = metrics.height() / 2 + kEdge;
    // The dates go below the lowest value's label.
    const qreal bottom = metrics.height() * 1.5 + 2 * kLabelGap;
    const qreal right = 8;
    return QRectF(left, top, std::max<qreal>(0, width() - left - right),
                  std::max<qreal>(0, height() - top - bottom));
}

std::vector<QPointF> ProgressPlotItem::pointPositions() const {
    std::vector<QPointF> positions;
    if (!model()) {
        return positions;
    }
    const SessionProgress& progress = model()->progress();
    if (progress.points.empty()) {
        return positions;
    }
    const QRectF area = plotArea();
    const ValueAxis axis = axisOf(progress);
    const std::int64_t first = progress.points.front().startedAt;
    const std::int64_t last = progress.points.back().startedAt;
    const qreal across = std::max<qreal>(0, area.width() - 2 * kInset);
    for (const ProgressPoint& point : progress.points) {
        // Placed by time; a single session (or sessions of one moment) in the middle.
        const qreal share = last > first ? static_cast<qreal>(point.startedAt - first) /
                                               static_cast<qreal>(last - first)
                                         : 0.5;
        const qreal up = (point.average - axis.low) / (axis.high - axis.low);
        positions.emplace_back(area.left() + kInset + share * across,
                               area.bottom() - up * area.height());
    }
    return positions;
}

int ProgressPlotItem::pointAt(QPointF position) const {
    const std::vector<QPointF> positions = pointPositions();
    int nearest = -1;
    qreal best = kReach;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const qreal distance =
            std::hypot(positions[k].x() - position.x(), positions[k].y() - position.y());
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
    const SessionProgress& progress = model()->progress();
    const QRectF area = plotArea();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font);

    // The values: a grid line and a label at each tick.
    const ValueAxis axis = axisOf(progress);
    for (const double tick : ticksOf(axis)) {
        const qreal y = area.bottom() - (tick - axis.low) / (axis.high - axis.low) * area.height();
        painter->setPen(QPen(theme()->fade(), 1));
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter->setPen(theme()->textSecondary());
        const QRectF label(0, y - metrics.height() / 2, area.left() - kLabelGap, metrics.height());
        painter->drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickText(tick, axis));
    }
    painter->setPen(QPen(theme()->strongDivider(), 1));
    painter->drawLine(area.bottomLeft(), area.bottomRight());

    const std::vector<QPointF> positions = pointPositions();
    if (positions.empty()) {
        return;
    }

    // The dates: the first and the last always, others between them where they fit; a day
    // is written once.
    const qreal labelTop = area.bottom() + metrics.height() / 2 + kLabelGap / 2;
    const auto labelRect = [&](std::size_t k, const QString& text) {
        const qreal w = metrics.horizontalAdvance(text);
        const qreal x =
            std::clamp(positions[k].x() - w / 2, kEdge, std::max(kEdge, width() - kEdge - w));
        return QRectF(x, labelTop, w, metrics.height());
    };
    std::vector<std::pair<QRectF, QString>> dates;
    const QString lastText = model()->dateText(progress.points.back().startedAt);
    const QRectF lastRect = labelRect(positions.size() - 1, lastText);
    QString previousText;
    for (std::size_t k = 0; k + 1 < positions.size(); ++k) {
        const QString text = model()->dateText(progress.points[k].startedAt);
        if (text == previousText || text == lastText) {
            continue;
        }
        const QRectF rect = labelRect(k, text);
        const bool clear = rect.right() + kLabelGap <= lastRect.left() &&
                           (dates.empty() || dates.back().first.right() + kLabelGap <= rect.left());
        if (clear) {
            dates.emplace_back(rect, text);
            previousText = text;
        }
    }
    dates.emplace_back(lastRect, lastText);
    painter->setPen(theme()->textSecondary());
    for (const auto& [rect, text] : dates) {
        painter->drawText(rect, Qt::AlignCenter, text);
    }

    // The line through the points, then the points, the chosen one last and larger.
    painter->setPen(QPen(theme()->accent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolyline(positions.data(), static_cast<int>(positions.size()));
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme()->accent());
    for (const QPointF& at : positions) {
        painter->drawEllipse(at, kPointRadius, kPointRadius);
    }
    const int chosen = model()->currentIndex();
    if (chosen >= 0 && chosen < static_cast<int>(positions.size())) {
        const QPointF at = positions[static_cast<std::size_t>(chosen)];
        painter->setPen(QPen(theme()->accent(), 1, Qt::DashLine));
        painter->drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        painter->setPen(QPen(theme()->textPrimary(), 2));
        painter->setBrush(theme()->surface());
        painter->drawEllipse(at, kChosenRadius, kChosenRadius);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme()->accent());
        painter->drawEllipse(at, kPointRadius, kPointRadius);
    }
}

}  // namespace tavik
