#include "ui/target_view_item.h"

#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"
#include "ui/shooting/shooting_page_model.h"

namespace tavik {

namespace {

// A wheel notch (120) zooms by about 19 %.
constexpr double kWheelBase = 1.0015;
constexpr double kSightingMarkerSize = 48;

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
        m_target = target;
    }
    repaint();
}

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
        dropFace();
        return;
    }
    const TargetColours colours = this->colours();
    paintFace(painter,
              FaceLook{m_target, colours, boundingRect(), FaceLook::Framing::view, m_zoom, m_pan},
              m_page->shotsOnTarget(), m_page->currentShot());
    if (m_sightingMarker) {
        paintSightingMarker(*painter, size(), kSightingMarkerSize, kSightingMarkerSize,
                            colours.sightingMarker);
    }
}

}  // namespace tavik
