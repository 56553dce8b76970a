#pragma once

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>

#include "targets/target_colours.h"
#include "targets/target_definition.h"
#include "targets/target_view_geometry.h"

namespace tavik {

// What the face painter needs of a shot: where it is, how big the hole is
// (face millimetres, y down) and equality, which finds the shot in focus in
// the list. The session's Shot is one.
template <typename S>
concept PaintableShot = std::equality_comparable<S> && requires(const S& shot) {
    { shot.x } -> std::convertible_to<double>;
    { shot.y } -> std::convertible_to<double>;
    { shot.caliber } -> std::convertible_to<double>;
};

// Draws target faces on a QPainter, whatever transform and device the caller
// set (the shooting view, the series cards, test images, print).
//
// One object paints one face: it saves the painter's state and maps face
// millimetres into `targetArea` (the worldRect fitted whole and centred), and
// restores the state when it goes. The element paths come from a process-wide
// cache built once per target entry, so a face costs its rasterisation only;
// an entry is checked against the definition's elements at each paint, so a
// changed or new definition at the same address is never drawn stale.
class TargetFacePainter {
public:
    TargetFacePainter(QPainter& painter, const QRectF& targetArea, const TargetDefinition& target);
    ~TargetFacePainter();
    TargetFacePainter(const TargetFacePainter&) = delete;
    TargetFacePainter& operator=(const TargetFacePainter&) = delete;

    // The elements in catalogue order: rectangles, ellipses and polygons of
    // category "none" or "scoreMark" are skipped; others get their fill, then
    // a one-device-pixel outline (an element's strokeWidth is not used: ring
    // lines stay hairlines at every zoom, as on the printed card). Ring texts
    // are painted whatever their category, in their stroke colour, in the
    // family of the painter's current font, bold when the element says so,
    // with "fontHeight" millimetres as the font's em height. Colour kinds come
    // from `colours`.
    void paintElements(const TargetColours& colours);

    // Fill and outline of the shot marks that follow; the outline width is in
    // face millimetres.
    void setShotStyle(const QColor& fill, const QColor& outline, double outlineWidth);
    // A hole of diameter `caliber` centred on (x, y). Marks with a position or
    // calibre that is not a finite number, or no calibre, are not drawn.
    void paintShotMark(double x, double y, double caliber);

private:
    QPainter& m_painter;
    const TargetDefinition& m_target;
    // Face millimetres to the painter's world coordinates, as the caller's
    // transform and the fit into the target area make them.
    QTransform m_faceTransform;
    // Holes are drawn straight in world coordinates, with the face transform
    // applied to their centre and size, when it only scales uniformly and
    // moves: the rasteriser is several times faster on untransformed circles.
    bool m_marksUntransformed = false;
    QBrush m_shotFill;
    QBrush m_shotOutline;
    double m_shotOutlineWidth = 0.0;
};

// What one paint of a face draws: all of it, or the shot marks alone over a
// face painted before with the same painter set-up (see paintTargetFace). The
// face items keep their face with its older holes in an image this way.
enum class FacePart {
    whole,
    shotsOnly,
};

// The whole face with its shots: the elements, then a mark in shotFill for
// every shot that is not the current one (in list order), then the current
// shot once, last and in currentShotFill, but only when the list holds it.
// `zoom` is the view's zoom: the outlines of the marks are thinned by it so
// that they keep their width on the screen (see shotOutlineWidth). With
// FacePart::shotsOnly the elements are left out and the rest is the same. So
// the face of a list painted whole has the same pixels as its first shots
// painted whole, then the rest of the list in one or more runs painted over
// them with shotsOnly, as long as no run but the last holds the current shot.
template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetFace(QPainter& painter, const QRectF& targetArea, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     std::optional<double> zoom, const TargetColours& colours,
                     FacePart part = FacePart::whole);

// The shooting screen's interactive face: fitted into `area`, zoomed by
// `zoom` about the area's centre and moved by `pan` (interactiveViewTransform;
// keep the pan within clampPan), clipped to the area, with the marks'
// outlines thinned by the zoom; `part` as for paintTargetFace.
template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetView(QPainter& painter, const QRectF& area, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     double zoom, QPointF pan, const TargetColours& colours,
                     FacePart part = FacePart::whole);

// The series cards' face: fitted into `card`, zoomed in to the target's
// bounds width about the card's centre (cardTransform), clipped to the card;
// marks at their zoom-1 outline width; `part` as for paintTargetFace.
template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetCard(QPainter& painter, const QRectF& card, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     const TargetColours& colours, FacePart part = FacePart::whole);

// The sighting marker: a right triangle in the top right corner of a box of
// `box` size, `width` wide along the top edge and `height` down the right edge.
[[nodiscard]] QPainterPath sightingMarkerPath(const QSizeF& box, double width, double height);
// Fills sightingMarkerPath with `colour` in the painter's current coordinates.
void paintSightingMarker(QPainter& painter, const QSizeF& box, double width, double height,
                         const QColor& colour);

// Drops every cached face. For measuring a cold paint; painting never needs it.
void clearFaceGeometryCache();
// How many faces the cache holds now.
[[nodiscard]] std::size_t faceGeometryCacheSize();

template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetFace(QPainter& painter, const QRectF& targetArea, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     std::optional<double> zoom, const TargetColours& colours, FacePart part) {
    TargetFacePainter face(painter, targetArea, target);
    if (part == FacePart::whole) {
        face.paintElements(colours);
    }
    const double outline = shotOutlineWidth(target.shotStrokeWidth, zoom);
    face.setShotStyle(colours.shotFill, colours.shotOutline, outline);
    bool listHoldsCurrent = false;
    for (const auto& shot : shots) {
        if (currentShot && shot == *currentShot) {
            listHoldsCurrent = true;
            continue;
        }
        face.paintShotMark(shot.x, shot.y, shot.caliber);
    }
    if (listHoldsCurrent) {
        face.setShotStyle(colours.currentShotFill, colours.shotOutline, outline);
        face.paintShotMark(currentShot->x, currentShot->y, currentShot->caliber);
    }
}

template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetView(QPainter& painter, const QRectF& area, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     double zoom, QPointF pan, const TargetColours& colours, FacePart part) {
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    // Applied before the caller's transform: fit, zoom about the centre, pan.
    painter.setTransform(
        zoomAbout(area.center(), zoom) * QTransform::fromTranslate(pan.x(), pan.y()), true);
    paintTargetFace(painter, area, target, shots, currentShot, zoom, colours, part);
    painter.restore();
}

template <std::ranges::input_range Shots>
requires PaintableShot<std::ranges::range_value_t<Shots>>
void paintTargetCard(QPainter& painter, const QRectF& card, const TargetDefinition& target,
                     const Shots& shots,
                     const std::optional<std::ranges::range_value_t<Shots>>& currentShot,
                     const TargetColours& colours, FacePart part) {
    painter.save();
    painter.setClipRect(card, Qt::IntersectClip);
    // Applied before the caller's transform: the face is fitted into the
    // card, then zoomed about the card's centre (cardTransform).
    painter.setTransform(zoomAbout(card.center(), cardZoom(target)), true);
    paintTargetFace(painter, card, target, shots, currentShot, std::nullopt, colours, part);
    painter.restore();
}

}  // namespace tavik
