#pragma once

#include <qqmlintegration.h>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QString>

#include "targets/target_definition.h"
#include "ui/face_item.h"

namespace tavik {

class ShootingPageModel;

// The shooting screen's target: the face with the shots of the shown series, fitted whole
// into the item and started at the face's own zoom. The wheel and a pinch zoom it between the
// whole face and the face's deepest zoom, about the pointer; a drag pans it while zoomed in.
// The zoom and pan stay as they are across new shots and focus moves, and start again only
// when the face changes. While sighting, the sighting marker sits in the top right corner.
class TargetViewItem : public FaceItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TargetView)
    Q_MOC_INCLUDE("ui/shooting/shooting_page_model.h")

    Q_PROPERTY(tavik::ShootingPageModel* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(bool sightingMarker READ sightingMarker WRITE setSightingMarker NOTIFY
                   sightingMarkerChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(double maxZoom READ maxZoom NOTIFY zoomChanged)

public:
    explicit TargetViewItem(QQuickItem* parent = nullptr);

    [[nodiscard]] ShootingPageModel* page() const { return m_page; }
    void setPage(ShootingPageModel* page);
    [[nodiscard]] bool sightingMarker() const { return m_sightingMarker; }
    void setSightingMarker(bool shown);
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] double maxZoom() const { return m_maxZoom; }
    [[nodiscard]] QPointF pan() const { return m_pan; }

    // A pinch: its start, each update with the pinch's scale since its start and its centre in
    // item coordinates, and its end.
    Q_INVOKABLE void beginPinch();
    Q_INVOKABLE void updatePinch(qreal scale, QPointF centre);
    Q_INVOKABLE void endPinch() {}
    // Zooms by a factor about a point of the item (the wheel, keyboard zoom).
    Q_INVOKABLE void zoomBy(qreal factor, QPointF centre);

    // A whole paint of what the item shows, for a grab of the item alone: the scene graph
    // shows the item's own pixels (shown()) instead.
    void paint(QPainter* painter) override;

    // Brings the item's pixels up to date for a screen of `ratio` device pixels per item unit
    // and returns where they changed, in device pixels. A new shot changes the pixels around
    // its hole and the hole that had the focus; the item's tiles whose pixels changed get new
    // textures, and the scene graph draws those tiles alone again.
    QRegion refreshShown(qreal ratio);
    // The item's pixels as its tiles show them: an opaque image when the fill colour is.
    [[nodiscard]] const QImage& shown() const { return m_shown; }

Q_SIGNALS:
    void pageChanged();
    void zoomChanged();
    void sightingMarkerChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;

private:
    void faceChanged();
    // The item area that shown() covers: its size in whole units.
    [[nodiscard]] QSizeF shownUnits() const;
    void setZoomAndPan(double zoom, QPointF pan);

    QPointer<ShootingPageModel> m_page;
    TargetRef m_target;
    double m_zoom = 1.0;
    double m_maxZoom = 1.0;
    double m_pinchBase = 1.0;
    QPointF m_pan;
    QPointF m_dragFrom;
    bool m_dragging = false;
    bool m_sightingMarker = false;
    QImage m_shown;
    // Whether m_shown holds the sighting marker.
    bool m_shownMarker = false;
};

}  // namespace tavik
