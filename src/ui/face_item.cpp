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
        connect(m_theme, &ThemeModel::changed, this, [this] { update(); });
    }
    update();
    Q_EMIT themeChanged();
}

TargetColours FaceItem::colours() const {
    return m_theme ? m_theme->theme().targetColours : TargetColours::light();
}

}  // namespace tavik
