/*
 * Defers paints until they can be seen. Theme changes go through repaint(), which asks for a paint
 * at once or, while the item is hidden, sets m_stale; itemChange() turns that mark into one
 * update() when the item is shown, however many requests came before.
 */
#include "ui/face_item.h"

#include "ui/theme_model.h"

namespace tavik {

FaceItem::FaceItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Filled with an opaque colour, the item covers what lies under it: the scene graph then
    // copies its pixels instead of blending them, and draws nothing under it.
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

ThemeModel* FaceItem::theme() const {
    return m_theme;
}

void FaceItem::setTheme(ThemeModel* theme) {
    if (theme == m_theme) {
        return;
    }
    if (m_theme) {
        // Without this, a theme no longer in use would go on causing repaints.
        disconnect(m_theme, nullptr, this, nullptr);
    }
    m_theme = theme;
    if (m_theme) {
        connect(m_theme, &ThemeModel::changed, this, [this] { repaint(); });
    }
    repaint();
    Q_EMIT themeChanged();
}

void FaceItem::repaint() {
    if (isVisible()) {
        update();
    } else {
        m_stale = true;
    }
}

void FaceItem::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemVisibleHasChanged) {
        if (!value.boolValue) {
            m_layer.clear();
        } else if (m_stale) {
            m_stale = false;
            update();
        }
    }
    QQuickPaintedItem::itemChange(change, value);
}

void FaceItem::paintFace(QPainter* painter, const FaceLook& look, const ShotList& shots,
                         const std::optional<Shot>& current) {
    // The layer copies its image over the device's pixels instead of blending, so the fill colour
    // has to be in that image.
    m_layer.paint(*painter, look, shots, current, fillColor());
}

void FaceItem::dropFace() {
    m_layer.clear();
}

TargetColours FaceItem::colours() const {
    return m_theme ? m_theme->faceColours() : TargetColours::light();
}

}  // namespace tavik
