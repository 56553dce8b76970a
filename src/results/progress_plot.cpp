/*
 * Turns the averages of a face's sessions into plot coordinates and paints them with a value axis,
 * grid, date labels and a marked point. Label widths come first, as they decide how much of the
 * bounds is left for the plot area; the axis range and that area then map each session's time to x
 * and its average to y. The position query and the painter go through the same helpers, so given
 * the same bounds, style and device they agree on where each point lies. Nothing is kept between
 * calls.
 */
#include "results/progress_plot.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <utility>

#include "session/number_format.h"

namespace tavik {

namespace {

// The helpers each work out the axis from the same progress through this function, so grid, labels
// and points share one scale. With no points the range 9.0 to 10.0 stands in, because
// minmax_element would return end iterators that must not be dereferenced.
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
    // Rounded, not truncated: the division may land just below a whole number and the top tick
    // would be lost. An axis from 9.0 to 10.0 in steps of 0.2 gives 5 steps, hence six ticks with
    // both ends included.
    const auto steps = static_cast<int>(std::lround((axis.high - axis.low) / axis.step));
    for (int k = 0; k <= steps; ++k) {
        ticks.push_back(axis.low + k * axis.step);
    }
    return ticks;
}

// A step below 1 needs the decimal, or neighbouring ticks such as 9.2 and 9.4 would both read 9.
QString tickText(double value, const ValueAxis& axis) {
    return axis.step < 1.0 ? oneDecimalText(value) : wholeText(std::llround(value));
}

QFontMetricsF metricsOf(const QFont& font, const QPaintDevice* device) {
    // QFontMetricsF takes a non-const device, which it only asks for its resolution.
    return device ? QFontMetricsF(font, const_cast<QPaintDevice*>(device)) : QFontMetricsF(font);
}

// The rectangle the points are placed in: bounds less the room of the labels.
QRectF plotArea(const QRectF& bounds, const SessionProgress& progress,
                const ProgressPlotStyle& style, const QFontMetricsF& metrics) {
    qreal labels = 0;
    const ValueAxis axis = axisOf(progress);
    for (const double tick : ticksOf(axis)) {
        labels = std::max(labels, metrics.horizontalAdvance(tickText(tick, axis)));
    }
    const qreal left = labels + style.labelGap;
    // Half a text height stays free above, since the top tick's label is centred on the area's
    // upper edge.
    const qreal top = metrics.height() / 2 + style.edge;
    // The dates go below the lowest value's label.
    const qreal bottom = metrics.height() * 1.5 + 2 * style.labelGap;
    // With a text height of 12, a labelGap of 6 and an edge of 2, top is 8 and bottom is 30, so
    // bounds 200 high leave 162 for the area. The date row painted later starts 9 below the area
    // and ends at 21, within those 30.
    const qreal right = 8;
    return QRectF(bounds.left() + left, bounds.top() + top,
                  std::max<qreal>(0, bounds.width() - left - right),
                  std::max<qreal>(0, bounds.height() - top - bottom));
}

// Returns one position per point, in the same order, so an index into progress.points is also an
// index here. The points must be ordered by startedAt: the first and last are taken as the ends of
// the time range, and a point outside it would get a share outside 0 to 1.
std::vector<QPointF> positionsIn(const QRectF& area, const SessionProgress& progress,
                                 const ProgressPlotStyle& style) {
    std::vector<QPointF> positions;
    if (progress.points.empty()) {
        return positions;
    }
    const ValueAxis axis = axisOf(progress);
    const std::int64_t first = progress.points.front().startedAt;
    const std::int64_t last = progress.points.back().startedAt;
    // Becomes 0 when the area is narrower than both insets, which puts every point at the left
    // inset instead of reversing their order.
    const qreal across = std::max<qreal>(0, area.width() - 2 * style.inset);
    for (const ProgressPoint& point : progress.points) {
        // Placed by time; a single session (or sessions of one moment) in the middle.
        const qreal share = last > first ? static_cast<qreal>(point.startedAt - first) /
                                               static_cast<qreal>(last - first)
                                         : 0.5;
        // The y axis grows downwards, so the height is taken off the bottom: on an axis from 9.0
        // to 10.0, an average of 9.25 in an area 160 high lies 40 above the bottom edge.
        const qreal up = (point.average - axis.low) / (axis.high - axis.low);
        positions.emplace_back(area.left() + style.inset + share * across,
                               area.bottom() - up * area.height());
    }
    return positions;
}

}  // namespace

std::vector<QPointF> progressPointPositions(const QRectF& bounds, const SessionProgress& progress,
                                            const ProgressPlotStyle& style,
                                            const QPaintDevice* device) {
    const QFontMetricsF metrics = metricsOf(style.font, device);
    return positionsIn(plotArea(bounds, progress, style, metrics), progress, style);
}

void paintProgressPlot(QPainter& painter, const QRectF& bounds, const SessionProgress& progress,
                       int chosen, const ProgressPlotStyle& style, const QPaintDevice* device) {
    const QFontMetricsF metrics = metricsOf(style.font, device);
    const QRectF area = plotArea(bounds, progress, style, metrics);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(style.font);

    // The values: a grid line and a label at each tick.
    const ValueAxis axis = axisOf(progress);
    for (const double tick : ticksOf(axis)) {
        // The same mapping as in positionsIn(); the two must change together, or points would no
        // longer sit at their values on the grid.
        const qreal y = area.bottom() - (tick - axis.low) / (axis.high - axis.low) * area.height();
        painter.setPen(QPen(style.grid, style.lineWidth / 2));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(style.label);
        const QRectF label(bounds.left(), y - metrics.height() / 2,
                           area.left() - bounds.left() - style.labelGap, metrics.height());
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickText(tick, axis));
    }
    painter.setPen(QPen(style.axis, style.lineWidth / 2));
    painter.drawLine(area.bottomLeft(), area.bottomRight());

    const std::vector<QPointF> positions = positionsIn(area, progress, style);
    // With no points the plot ends here, showing grid, value labels and base line. It ends here
    // too when dateText is unset, since calling an empty std::function throws; line and points are
    // then not drawn either. This early way out needs its own restore() to match the save() above.
    if (positions.empty() || !style.dateText) {
        painter.restore();
        return;
    }

    // The dates: the first and the last always, others between them where they fit; a day
    // is written once.
    const qreal labelTop = area.bottom() + metrics.height() / 2 + style.labelGap / 2;
    const auto labelRect = [&](std::size_t k, const QString& text) {
        const qreal w = metrics.horizontalAdvance(text);
        const qreal low = bounds.left() + style.edge;
        // std::clamp requires low not to exceed high, which a text wider than the bounds would
        // break; such a label starts at low.
        const qreal high = std::max(low, bounds.right() - style.edge - w);
        const qreal x = std::clamp(positions[k].x() - w / 2, low, high);
        return QRectF(x, labelTop, w, metrics.height());
    };
    std::vector<std::pair<QRectF, QString>> dates;
    // The last date's place is fixed before the others are tried, so that they give way to it.
    const QString lastText = style.dateText(progress.points.back().startedAt);
    const QRectF lastRect = labelRect(positions.size() - 1, lastText);
    QString previousText;
    for (std::size_t k = 0; k + 1 < positions.size(); ++k) {
        const QString text = style.dateText(progress.points[k].startedAt);
        if (text == previousText || text == lastText) {
            continue;
        }
        const QRectF rect = labelRect(k, text);
        const bool clear =
            rect.right() + style.labelGap <= lastRect.left() &&
            (dates.empty() || dates.back().first.right() + style.labelGap <= rect.left());
        if (clear) {
            dates.emplace_back(rect, text);
            // Set only when a date is really placed, so if a day's first session has no room, a
            // later session of that day may still carry the label.
            previousText = text;
        }
    }
    dates.emplace_back(lastRect, lastText);
    painter.setPen(style.label);
    for (const auto& [rect, text] : dates) {
        painter.drawText(rect, Qt::AlignCenter, text);
    }

    // The line through the points, then the points, the chosen one last and larger.
    painter.setPen(QPen(style.line, style.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(positions.data(), static_cast<int>(positions.size()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.line);
    for (const QPointF& at : positions) {
        painter.drawEllipse(at, style.pointRadius, style.pointRadius);
    }
    // An index outside the points, -1 included, marks nothing.
    if (chosen >= 0 && chosen < static_cast<int>(positions.size())) {
        const QPointF at = positions[static_cast<std::size_t>(chosen)];
        painter.setPen(QPen(style.line, style.lineWidth / 2, Qt::DashLine));
        painter.drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        painter.setPen(QPen(style.chosenRing, style.lineWidth));
        painter.setBrush(style.chosenFill);
        painter.drawEllipse(at, style.chosenRadius, style.chosenRadius);
        // The ring's fill has just covered the point, so it is drawn once more on top.
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.line);
        painter.drawEllipse(at, style.pointRadius, style.pointRadius);
    }
    painter.restore();
}

}  // namespace tavik
