#include "ui/face_item.h"

#include "ui/theme_model.h"

namespace tavik {

FaceItem::FaceItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

ThemeModel* FaceItem::theme() const {
    return m_theme;
}

void FaceItem::setTheme(ThemeModel* theme) {
    if (theme == m_theme) {
        return;
    }
    if (m_theme) {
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
    if (change == ItemVisibleHasChanged && value.boolValue && m_stale) {
        m_stale = false;
        update();
    }
    QQuickPaintedItem::itemChange(change, value);
}

TargetColours FaceItem::colours() const {
    return m_theme ? m_theme->faceColours() : TargetColours::light();
}

}  // namespace tavik
