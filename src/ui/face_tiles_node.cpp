/*
 * Splits an image into a grid of textured child nodes. The constructor places the tiles without
 * textures, and update() then fills them and later replaces those a change touches. A tile's index
 * in m_tiles gives its pixel area, which is scaled to item units. The pixel size and grid stay
 * fixed; only the units can change.
 */
#include "ui/face_tiles_node.h"

#include <QQuickWindow>
#include <QSGTexture>
#include <algorithm>

namespace tavik {

void FaceTilesNode::Tile::setTile(std::unique_ptr<QSGTexture> texture) {
    setTexture(texture.get());
    // The old texture goes once the node no longer points at it.
    m_texture = std::move(texture);
}

FaceTilesNode::FaceTilesNode(QSize pixels, QSizeF units, int tile)
    : m_pixels(pixels), m_units(units), m_tile(std::max(tile, 1)) {
    // Rounded up so that a partial tile covers the rest: 1000 pixels in tiles of 256 give 1255 /
    // 256 = 4 columns, the last 232 wide.
    m_columns = (pixels.width() + m_tile - 1) / m_tile;
    const int rows = (pixels.height() + m_tile - 1) / m_tile;
    m_tiles.reserve(static_cast<std::size_t>(m_columns * rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            auto* tile = new Tile;
            tile->setFiltering(QSGTexture::Linear);
            // The list's size is this tile's number only until the tile is pushed.
            tile->setRect(unitsOf(areaOf(m_tiles.size())));
            appendChildNode(tile);
            m_tiles.push_back(tile);
        }
    }
}

void FaceTilesNode::setUnits(QSizeF units) {
    if (units == m_units) {
        return;
    }
    m_units = units;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i]->setRect(unitsOf(areaOf(i)));
    }
}

QRect FaceTilesNode::areaOf(std::size_t tile) const {
    const int column = static_cast<int>(tile) % m_columns;
    const int row = static_cast<int>(tile) / m_columns;
    return QRect(column * m_tile, row * m_tile, m_tile, m_tile) & QRect(QPoint(0, 0), m_pixels);
}

QRectF FaceTilesNode::unitsOf(const QRect& pixels) const {
    // An image with no width or height has no tiles, so this never divides by zero.
    const double sx = m_units.width() / m_pixels.width();
    const double sy = m_units.height() / m_pixels.height();
    return {pixels.x() * sx, pixels.y() * sy, pixels.width() * sx, pixels.height() * sy};
}

void FaceTilesNode::update(QQuickWindow& window, const QImage& image, const QRegion& changed) {
    const QQuickWindow::CreateTextureOptions options = image.hasAlphaChannel()
                                                           ? QQuickWindow::CreateTextureOptions()
                                                           : QQuickWindow::TextureIsOpaque;
    const QRect whole(QPoint(0, 0), m_pixels);
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const QRect area = areaOf(i);
        // A tile still without a texture gets one even outside the changed region.
        if (!changed.intersects(area) && m_tiles[i]->texture()) {
            continue;
        }
        // A tile of the whole image takes the image as it is: the texture shares its pixels
        // until it has them.
        const QImage pixels = area == whole ? image : image.copy(area);
        m_tiles[i]->setTile(
            std::unique_ptr<QSGTexture>(window.createTextureFromImage(pixels, options)));
    }
}

}  // namespace tavik
