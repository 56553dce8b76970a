#pragma once

#include <qqmlintegration.h>
#include <QPointer>
#include <QQuickPaintedItem>

#include "targets/target_colours.h"

namespace tavik {

class ThemeModel;

// What the items that paint a target face share: the theme whose face colours they use, a
// repaint whenever that theme changes, and repaints put off while the item is hidden (the match
// summary's target stays hidden most of the time, and painting a thousand shots nobody sees
// would cost every new shot a frame).
class FaceItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_MOC_INCLUDE("ui/theme_model.h")

    Q_PROPERTY(tavik::ThemeModel* theme READ theme WRITE setTheme NOTIFY themeChanged)

public:
    explicit FaceItem(QQuickItem* parent = nullptr);

    [[nodiscard]] ThemeModel* theme() const;
    void setTheme(ThemeModel* theme);

    // The theme's face colours; the light ones while no theme is set.
    [[nodiscard]] TargetColours colours() const;

Q_SIGNALS:
    void themeChanged();

protected:
    // Asks for a paint now when the item is shown, else when it is shown again.
    void repaint();
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<ThemeModel> m_theme;
    bool m_stale = false;
};

}  // namespace tavik
