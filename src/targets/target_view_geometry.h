#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <optional>
#include <span>

#include "targets/target_definition.h"

namespace tavik {

// How a target face is fitted into screen areas and zoomed. Face coordinates
// are millimetres from the centre of the rings, x right, y down; the face's
// drawing area is its worldRect. Pure functions: the views keep the state.

// The target's worldRect in millimetres.
[[nodiscard]] QRectF worldRectMm(const TargetDefinition& target);

// Maps `world` into `area` whole, keeping its proportions, centred in the
// direction where it leaves room (fit to contain). An empty world or area
// gives a transform that maps everything onto the area's centre.
[[nodiscard]] QTransform fitToContain(const QRectF& world, const QRectF& area);

// Scale of fitToContain: min(area width ÷ world width, area height ÷ world height).
[[nodiscard]] double fitScale(const QSizeF& world, const QSizeF& area);

// Zoom by `zoom` about `centre`: points move away from the centre, which stays put.
[[nodiscard]] QTransform zoomAbout(const QPointF& centre, double zoom);

// The deepest zoom of the interactive view: the worldRect width over the
// diameter of the chosen ring, so that at most that ring fills the view's
// width. The choice starts with the first ring; a later ring replaces it when
// its value is below 10 and not below the choice's value (with rings 1 … 10
// outermost first this is the 9 ring; with 10, 9, 8 … innermost first the
// 10 ring stays). 1.0 without rings, and never below 1.0: a view cannot zoom
// out beyond the whole card.
[[nodiscard]] double maxZoom(const TargetDefinition& target);

// The zoom the interactive view starts with: the one that shows the target's
// `bounds` (their size; their position plays no part), min(W ÷ bounds width,
// H ÷ bounds height). 1.0 when the bounds or the worldRect are empty.
[[nodiscard]] double initialZoom(const TargetDefinition& target);

// The zoom during a pinch or wheel interaction that started at `baseZoom`:
// baseZoom × scale, kept within [1.0, maxZoom]. A non-finite product keeps the
// base zoom (clamped the same way).
[[nodiscard]] double clampedZoom(double baseZoom, double scale, double maxZoom);

// Outline width of shot marks in face millimetres at `zoom`, so that it keeps
// its width on the screen while the view zooms: shotStrokeWidth ÷ zoom, or
// shotStrokeWidth when no (or no positive, finite) zoom is given.
[[nodiscard]] double shotOutlineWidth(double shotStrokeWidth, std::optional<double> zoom);

// The interactive view: the face fitted into `area` (fit to contain), zoomed
// by `zoom` about the area's centre, then moved by `pan` (area units). Maps
// face millimetres to area coordinates.
[[nodiscard]] QTransform interactiveViewTransform(const TargetDefinition& target,
                                                  const QRectF& area, double zoom,
                                                  QPointF pan = {});

// The pan that keeps the zoomed face covering `area` as far as it can, the way
// image viewers behave: along an axis where the zoomed face is larger than the
// area, the pan is limited so that no empty band opens at either edge; along
// an axis where it is smaller, the face stays centred (pan 0 on that axis).
[[nodiscard]] QPointF clampPan(const TargetDefinition& target, const QRectF& area, double zoom,
                               QPointF pan);

// The pan after a zoom from `zoom` to `newZoom` that keeps the face point under
// `focus` (area coordinates, e.g. the mouse or the pinch centre) where it is.
// Not clamped: pass the result through clampPan.
[[nodiscard]] QPointF panForZoomAt(const QRectF& area, QPointF focus, double zoom, double newZoom,
                                   QPointF pan);

// A zoom and pan of the interactive view.
struct ViewPlacement {
    double zoom = 1.0;
    QPointF pan;
    friend bool operator==(const ViewPlacement&, const ViewPlacement&) = default;
};

// The zoom and pan that show `points` (face millimetres) whole in `area`, each with `margin`
// millimetres around it, their bounding box centred: an enlarged detail of a group. The zoom
// stays within [1.0, maxZoom(target)]; points that are not finite are left out, and without a
// point the view is the whole face (zoom 1, no pan).
[[nodiscard]] ViewPlacement detailPlacement(const TargetDefinition& target, const QRectF& area,
                                            std::span<const QPointF> points, double margin);

// The series cards: the face fitted into `card` (fit to contain), then zoomed
// by worldRect width ÷ bounds width about the card's centre; callers clip to
// the card. Maps face millimetres to card coordinates.
[[nodiscard]] QTransform cardTransform(const TargetDefinition& target, const QRectF& card);

// The zoom of cardTransform over the plain fit: W ÷ bounds width (1.0 for
// empty bounds).
[[nodiscard]] double cardZoom(const TargetDefinition& target);

}  // namespace tavik
