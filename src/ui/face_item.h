#pragma once

#include <qqmlintegration.h>
#include <QPointer>
#include <QQuickPaintedItem>

#include "session/session_types.h"
#include "targets/target_colours.h"
#include "ui/face_layer.h"

namespace tavik {

class ThemeModel;

// What the items that paint a target face share: the theme whose face colours they use, a
// repaint whenever that theme changes, repaints put off while the item is hidden (the match
// summary's target stays hidden most of the time, and painting a thousand shots nobody sees
// would cost every new shot a frame), and the face kept in an image between paints (FaceLayer),
// so that a new shot repaints its own hole, not the whole series'. A hidden item lets that
// image go.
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

    // The image the item keeps of its face.
    [[nodiscard]] const FaceLayer& faceLayer() const { return m_layer; }

Q_SIGNALS:
    void themeChanged();

protected:
    // Asks for a paint now when the item is shown, else when it is shown again.
    void repaint();
    void itemChange(ItemChange change, const ItemChangeData& value) override;

    // For paint(): the face of `look` with `shots` and the shot in focus, the pixels of
    // paintTargetView or paintTargetCard, through the item's face layer.
    void paintFace(QPainter* painter, const FaceLook& look, const ShotList& shots,
                   const std::optional<Shot>& current);
    // For paint() when there is no face to show.
    void dropFace();
    // For an item that keeps its own pixels (FaceLayer::changes and paintChanges).
    [[nodiscard]] FaceLayer& layer() { return m_layer; }

private:
    QPointer<ThemeModel> m_theme;
    bool m_stale = false;
    FaceLayer m_layer;
};

}  // namespace tavik
