#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSGNode>
#include <QSGSimpleTextureNode>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <vector>

class QQuickWindow;

namespace tavik {

// An item's pixels shown as a grid of square tiles, each a texture of its own, so that a change
// in a small part of a large image costs the tiles it touches: their upload, and in the software
// scene graph the redraw of their area alone, instead of the whole item and all that lies over
// it.
class FaceTilesNode : public QSGNode {
public:
    // Tiles of `tile` device pixels square for an image of `pixels` shown over an item area of
    // `units`.
    FaceTilesNode(QSize pixels, QSizeF units, int tile);

    [[nodiscard]] QSize pixels() const { return m_pixels; }
    // The item area the image covers, when the item is resized by less than a device pixel.
    void setUnits(QSizeF units);
    // New textures from `image` for the tiles that `changed` (device pixels) touches.
    void update(QQuickWindow& window, const QImage& image, const QRegion& changed);

private:
    // A tile, owning its texture; the scene graph deletes it, and the texture with it, on the
    // thread it renders on.
    class Tile : public QSGSimpleTextureNode {
    public:
        void setTile(std::unique_ptr<QSGTexture> texture);

    private:
        std::unique_ptr<QSGTexture> m_texture;
    };

    // The device pixels of tile number `tile`, row by row; the last row and column are cut at
    // the image's edge.
    [[nodiscard]] QRect areaOf(std::size_t tile) const;
    [[nodiscard]] QRectF unitsOf(const QRect& pixels) const;

    QSize m_pixels;
    QSizeF m_units;
    int m_tile = 0;
    int m_columns = 0;
    std::vector<Tile*> m_tiles;
};

}  // namespace tavik
