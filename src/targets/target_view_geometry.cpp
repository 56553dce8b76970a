#include "targets/target_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

bool positive(double value) {
    return std::isfinite(value) && value > 0.0;
}

// Fit into the area, then zoom about the area's centre: the face's centre
// stays on the area's centre because the fit centres it there.
QTransform fittedAndZoomed(const TargetDefinition& target, const QRectF& area, double zoom) {
    return fitToContain(worldRectMm(target), area) * zoomAbout(area.center(), zoom);
}

}  // namespace

QRectF worldRectMm(const TargetDefinition& target) {
    const UnitRect& world = target.worldRect;
    return {toMillimetres(world.x), toMillimetres(world.y), toMillimetres(world.width),
            toMillimetres(world.height)};
}

double fitScale(const QSizeF& world, const QSizeF& area) {
    if (!positive(world.width()) || !positive(world.height()) || !(area.width() > 0.0) ||
        !(area.height() > 0.0)) {
        return 0.0;
    }
    return std::min(area.width() / world.width(), area.height() / world.height());
}

QTransform fitToContain(const QRectF& world, const QRectF& area) {
    const double scale = fitScale(world.size(), area.size());
    const QPointF offset = area.center() - scale * world.center();
    return {scale, 0.0, 0.0, scale, offset.x(), offset.y()};
}

QTransform zoomAbout(const QPointF& centre, double zoom) {
    return {zoom, 0.0, 0.0, zoom, centre.x() * (1.0 - zoom), centre.y() * (1.0 - zoom)};
}

double maxZoom(const TargetDefinition& target) {
    if (!target.scoreRings || target.scoreRings->empty()) {
        return 1.0;
    }
    const std::vector<ScoreRing>& rings = *target.scoreRings;
    const ScoreRing* chosen = &rings.front();
    for (const ScoreRing& ring : rings) {
        if (ring.value < 10 && ring.value >= chosen->value) {
            chosen = &ring;
        }
    }
    const double diameter = toMillimetres(chosen->diameter);
    const double zoom = worldRectMm(target).width() / diameter;
    // A ring of no size (or a card of none) gives no sensible limit: no zoom.
    if (!positive(diameter) || !positive(zoom)) {
        return 1.0;
    }
    return std::max(1.0, zoom);
}

double initialZoom(const TargetDefinition& target) {
    const QRectF world = worldRectMm(target);
    const PlainRect& bounds = target.bounds;
    if (!positive(bounds.width) || !positive(bounds.height) || !positive(world.width()) ||
        !positive(world.height())) {
        return 1.0;
    }
    return std::min(world.width() / bounds.width, world.height() / bounds.height);
}

double clampedZoom(double baseZoom, double scale, double maxZoom) {
    const double upper = std::isfinite(maxZoom) ? std::max(1.0, maxZoom) : 1.0;
    double zoom = baseZoom * scale;
    if (!std::isfinite(zoom)) {
        zoom = std::isfinite(baseZoom) ? baseZoom : 1.0;
    }
    return std::clamp(zoom, 1.0, upper);
}

double shotOutlineWidth(double shotStrokeWidth, std::optional<double> zoom) {
    if (!zoom || !positive(*zoom)) {
        return shotStrokeWidth;
    }
    return shotStrokeWidth / *zoom;
}

QTransform interactiveViewTransform(const TargetDefinition& target, const QRectF& area, double zoom,
                                    QPointF pan) {
    return fittedAndZoomed(target, area, zoom) * QTransform::fromTranslate(pan.x(), pan.y());
}

ViewPlacement detailPlacement(const TargetDefinition& target, const QRectF& area,
                              std::span<const QPointF> points, double margin) {
    // QRectF's own union leaves out rectangles of no size: the box is kept by its edges.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    bool any = false;
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
            continue;
        }
        left = any ? std::min(left, point.x()) : point.x();
        right = any ? std::max(right, point.x()) : point.x();
        top = any ? std::min(top, point.y()) : point.y();
        bottom = any ? std::max(bottom, point.y()) : point.y();
        any = true;
    }
    QRectF box(QPointF(left, top), QPointF(right, bottom));
    const double scale = fitScale(worldRectMm(target).size(), area.size());
    if (!any || !positive(scale)) {
        return {};
    }
    const double grow = positive(margin) ? margin : 0.0;
    box.adjust(-grow, -grow, grow, grow);
    double zoom = maxZoom(target);
    if (positive(box.width())) {
        zoom = std::min(zoom, area.width() / (box.width() * scale));
    }
    if (positive(box.height())) {
        zoom = std::min(zoom, area.height() / (box.height() * scale));
    }
    zoom = std::max(zoom, 1.0);
    // Zoomed about the area's centre, the box's centre lands at centre + zoom × (its place at
    // zoom 1 − centre); the pan takes it back to the centre.
    const QPointF centre = area.center();
    const QPointF placed = interactiveViewTransform(target, area, 1.0).map(box.center());
    return {zoom, -(placed - centre) * zoom};
}

QPointF clampPan(const TargetDefinition& target, const QRectF& area, double zoom, QPointF pan) {
    const QRectF face = fittedAndZoomed(target, area, zoom).mapRect(worldRectMm(target));
    const auto clampAxis = [](double value, double areaMin, double areaMax, double faceMin,
                              double faceMax) {
        if (faceMax - faceMin <= areaMax - areaMin) {
            return (areaMin + areaMax) / 2.0 - (faceMin + faceMax) / 2.0;
        }
        // Moving right by more than areaMin − faceMin would open a band on the left.
        return std::clamp(value, areaMax - faceMax, areaMin - faceMin);
    };
    return {clampAxis(pan.x(), area.left(), area.right(), face.left(), face.right()),
            clampAxis(pan.y(), area.top(), area.bottom(), face.top(), face.bottom())};
}

QPointF panForZoomAt(const QRectF& area, QPointF focus, double zoom, double newZoom, QPointF pan) {
    if (!positive(zoom) || !positive(newZoom)) {
        return pan;
    }
    // A point at distance d from the centre (before the pan) is shown at
    // pan + centre + zoom × d; keep it under the focus after the zoom.
    const QPointF fromCentre = focus - pan - area.center();
    return focus - area.center() - (newZoom / zoom) * fromCentre;
}

double cardZoom(const TargetDefinition& target) {
    const double world = worldRectMm(target).width();
    if (!positive(target.bounds.width) || !positive(world)) {
        return 1.0;
    }
    return world / target.bounds.width;
}

QTransform cardTransform(const TargetDefinition& target, const QRectF& card) {
    return fittedAndZoomed(target, card, cardZoom(target));
}

}  // namespace tavik
