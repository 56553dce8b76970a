/*
 * Keeps a zoomable, pannable target face as an image and gives the scene graph the regions of it
 * that changed. Wheel, pinch and drag handlers work out a zoom or pan and pass it to
 * setZoomAndPan, which clamps the pan and asks for a repaint. Page changes arrive in faceChanged,
 * which resets the view only for a different face. For a frame, updatePaintNode has refreshShown
 * paint into m_shown and updates the tiles from it.
 */
#include "ui/target_view_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"
#include "ui/face_tiles_node.h"
#include "ui/shooting/shooting_page_model.h"

namespace tavik {

namespace {

// A wheel notch (120) zooms by about 19 %.
constexpr double kWheelBase = 1.0015;
constexpr double kSightingMarkerSize = 48;
// The edge of the face's tiles in the software scene graph, in device pixels.
constexpr int kSoftwareTile = 128;

// The same face: the same catalogue entry, even if the session copied its definition.
bool sameEntry(const TargetRef& a, const TargetRef& b) {
    return a == b || (a && b && a->uuid == b->uuid);
}

}  // namespace

TargetViewItem::TargetViewItem(QQuickItem* parent) : FaceItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void TargetViewItem::setPage(ShootingPageModel* page) {
    if (page == m_page) {
        return;
    }
    if (m_page) {
        disconnect(m_page, nullptr, this, nullptr);
    }
    m_page = page;
    if (m_page) {
        connect(m_page, &ShootingPageModel::targetViewChanged, this, &TargetViewItem::faceChanged);
    }
    // Runs before pageChanged, so handlers of that signal already find the new page's face and
    // zoom.
    faceChanged();
    Q_EMIT pageChanged();
}

void TargetViewItem::setSightingMarker(bool shown) {
    if (shown == m_sightingMarker) {
        return;
    }
    m_sightingMarker = shown;
    repaint();
    Q_EMIT sightingMarkerChanged();
}

void TargetViewItem::faceChanged() {
    const TargetRef target = m_page ? m_page->shownTarget() : TargetRef();
    if (!sameEntry(target, m_target)) {
        m_target = target;
        // A new face starts at its own zoom, centred.
        m_maxZoom = m_target ? tavik::maxZoom(*m_target) : 1.0;
        setZoomAndPan(m_target ? initialZoom(*m_target) : 1.0, {});
    } else {
        // The entry is the same but its definition may be another object; painting uses the newest
        // while zoom and pan stay.
        m_target = target;
    }
    repaint();
}

// Takes the zoom as given, so callers limit it first. Without a face or an area the pan is kept
// unclamped until a later call, such as geometryChange's.
void TargetViewItem::setZoomAndPan(double zoom, QPointF pan) {
    const QRectF area = boundingRect();
    const QPointF clamped =
        m_target && !area.isEmpty() ? clampPan(*m_target, area, zoom, pan) : pan;
    if (zoom == m_zoom && clamped == m_pan) {
        return;
    }
    const bool zoomed = zoom != m_zoom;
    m_zoom = zoom;
    m_pan = clamped;
    repaint();
    if (zoomed) {
        Q_EMIT zoomChanged();
    }
}

void TargetViewItem::beginPinch() {
    m_pinchBase = m_zoom;
}

void TargetViewItem::updatePinch(qreal scale, QPointF centre) {
    if (!m_target) {
        return;
    }
    // The scale counts from the pinch's start, so it multiplies the zoom saved by beginPinch: from
    // 2, scales of 1.2 and then 1.5 lead to 2.4 and 3, within the limits, not 3.6. The pan still
    // starts from the current zoom, which m_pan belongs to.
    const double next = clampedZoom(m_pinchBase, scale, m_maxZoom);
    setZoomAndPan(next, panForZoomAt(boundingRect(), centre, m_zoom, next, m_pan));
}

void TargetViewItem::zoomBy(qreal factor, QPointF centre) {
    if (!m_target) {
        return;
    }
    const double next = clampedZoom(m_zoom, factor, m_maxZoom);
    setZoomAndPan(next, panForZoomAt(boundingRect(), centre, m_zoom, next, m_pan));
}

void TargetViewItem::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0 || !m_target) {
        event->ignore();
        return;
    }
    // A power makes split deltas add up: two events of 60 give about 1.094 each, together the
    // 1.197 of one 120 notch, and -120 divides by the same factor.
    zoomBy(std::pow(kWheelBase, delta), event->position());
    event->accept();
}

void TargetViewItem::mousePressEvent(QMouseEvent* event) {
    m_dragging = true;
    m_dragFrom = event->position();
    event->accept();
}

void TargetViewItem::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    // Measured from the last move, not the press, so after the pan hits its limit a drag back
    // takes effect at once.
    const QPointF delta = event->position() - m_dragFrom;
    m_dragFrom = event->position();
    setZoomAndPan(m_zoom, m_pan + delta);
}

void TargetViewItem::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    event->accept();
}

void TargetViewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    setZoomAndPan(m_zoom, m_pan);
}

void TargetViewItem::paint(QPainter* painter) {
    if (!m_page || !m_target) {
        return;
    }
    const TargetColours colours = this->colours();
    paintTargetView(*painter, boundingRect(), *m_target, m_page->shotsOnTarget(),
                    m_page->currentShot(), m_zoom, m_pan, colours);
    if (m_sightingMarker) {
        paintSightingMarker(*painter, size(), kSightingMarkerSize, kSightingMarkerSize,
                            colours.sightingMarker);
    }
}

QSizeF TargetViewItem::shownUnits() const {
    return {static_cast<qreal>(qRound(width())), static_cast<qreal>(qRound(height()))};
}

QRegion TargetViewItem::refreshShown(qreal ratio) {
    // The item's size in whole units, times the ratio: the pixels a painted item would have.
    const QSize units = shownUnits().toSize();
    // Written as a negation so that a NaN ratio lands here too. The null image tells
    // updatePaintNode to remove the node.
    if (!m_page || !m_target || units.isEmpty() || !(ratio > 0.0)) {
        m_shown = QImage();
        dropFace();
        return {};
    }
    const QSize pixels = units * ratio;
    const QColor fill = fillColor();
    const QImage::Format format =
        fill.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    const bool fresh = m_shown.size() != pixels || m_shown.format() != format;
    if (fresh) {
        m_shown = QImage(pixels, format);
    }
    QPainter painter(&m_shown);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // Pixel sizes are rounded, so the scale comes from them: 101 units at 1.25 make 126 pixels and
    // a scale of about 1.2475, which ends the drawing at the image's edge.
    painter.scale(pixels.width() / static_cast<qreal>(units.width()),
                  pixels.height() / static_cast<qreal>(units.height()));
    const TargetColours colours = this->colours();
    QRegion changed = layer().changes(
        painter,
        FaceLook{m_target, colours, boundingRect(), FaceLook::Framing::view, m_zoom, m_pan},
        m_page->shotsOnTarget(), m_page->currentShot(), fill);
    // A new QImage starts with undefined pixels, so all of it has to be painted.
    if (fresh) {
        changed = QRect(QPoint(0, 0), pixels);
    }
    // The marker lies over the face: where the face changes under it, or when it comes or
    // goes, its whole box is painted again.
    const QRect marker = painter.transform()
                             .mapRect(QRectF(width() - kSightingMarkerSize, 0, kSightingMarkerSize,
                                             kSightingMarkerSize))
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1) &
                         QRect(QPoint(0, 0), pixels);
    // The box has a spare pixel for soft edges: for 300 units at ratio 2 it spans columns 503 to
    // 599. When the marker goes, painting the face there erases it.
    if (m_sightingMarker != m_shownMarker || (m_sightingMarker && changed.intersects(marker))) {
        changed += marker;
    }
    layer().paintChanges(painter, changed);
    // Drawn after the face, over a box that was repainted whole, so its soft edges don't build up
    // on older ones.
    if (m_sightingMarker && changed.intersects(marker)) {
        paintSightingMarker(painter, size(), kSightingMarkerSize, kSightingMarkerSize,
                            colours.sightingMarker);
    }
    m_shownMarker = m_sightingMarker;
    return changed;
}

QSGNode* TargetViewItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* /*data*/) {
    const QRegion changed = refreshShown(window() ? window()->effectiveDevicePixelRatio() : 1.0);
    if (m_shown.isNull()) {
        // Qt leaves it to the item to free a node that it doesn't return.
        delete oldNode;
        return nullptr;
    }
    auto* tiles = static_cast<FaceTilesNode*>(oldNode);
    if (tiles && tiles->pixels() != m_shown.size()) {
        delete tiles;
        tiles = nullptr;
    }
    if (!tiles) {
        // The software scene graph draws again only what changed, tile by tile: a new hole costs
        // a tile or two. The others draw the whole window every frame, where one texture is
        // one draw.
        const bool software =
            window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        // An edge as long as the image's longer side, 800 for 800 by 600, makes it a single tile.
        tiles = new FaceTilesNode(
            m_shown.size(), shownUnits(),
            software ? kSoftwareTile : std::max(m_shown.width(), m_shown.height()));
        tiles->update(*window(), m_shown, QRect(QPoint(0, 0), m_shown.size()));
    } else {
        // Units can change while pixels don't: 200 units at ratio 1 and 100 at ratio 2 both make
        // 200.
        tiles->setUnits(shownUnits());
        tiles->update(*window(), m_shown, changed);
    }
    return tiles;
}

}  // namespace tavik
