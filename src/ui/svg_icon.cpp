/*
 * Renders an SVG's shape once per source and pixel size, then colours a copy of it at each paint.
 * shape() keeps the uncoloured images in a cache shared by all items, so a colour change costs a
 * fill rather than a new rendering.
 */
#include "ui/svg_icon.h"

#include <QCache>
#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include "core/logging.h"

namespace tavik {

namespace {

// Rendered shapes by path and pixel size: icons are few and small, repaints are many (the
// theme change recolours every icon on each frame of its blend).
QCache<QString, QImage>& shapeCache() {
    // The limit is in bytes, matching the cost given at insert(). A 48 by 48 shape costs 48 × 48 ×
    // 4 = 9216, so about 455 of them fit before the least recently used go.
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    return cache;
}

}  // namespace

SvgIcon::SvgIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QString SvgIcon::resourcePath(const QString& source) {
    // Also a full resource path or URL, as the view models name some icons.
    if (source.startsWith(QLatin1String("qrc:/"))) {
        return source.mid(3);
    }
    if (source.startsWith(QLatin1String(":/"))) {
        return source;
    }
    return QStringLiteral(":/assets/icons/") + source;
}

void SvgIcon::setSource(const QString& source) {
    if (source == m_source) {
        return;
    }
    m_source = source;
    if (!source.isEmpty() && !valid()) {
        qCWarning(lcUi).noquote() << "No icon" << resourcePath(source);
    }
    update();
    Q_EMIT sourceChanged();
}

void SvgIcon::setColor(const QColor& color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

bool SvgIcon::valid() const {
    return !m_source.isEmpty() && QFile::exists(resourcePath(m_source));
}

QImage SvgIcon::shape(const QString& source, QSize pixels) {
    if (source.isEmpty() || pixels.isEmpty()) {
        return {};
    }
    const QString key =
        QStringLiteral("%1@%2x%3").arg(source).arg(pixels.width()).arg(pixels.height());
    if (const QImage* cached = shapeCache().object(key)) {
        return *cached;
    }
    QSvgRenderer renderer(resourcePath(source));
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter);
    }
    // The cache owns this copy and deletes it at once if its cost exceeds the whole limit, so the
    // local image is the one returned.
    shapeCache().insert(key, new QImage(image), static_cast<int>(image.sizeInBytes()));
    return image;
}

void SvgIcon::paint(QPainter* painter) {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // At a ratio of 1.5 a 24 by 24 item gets 36 by 36 pixels, drawn at 24 again through the ratio
    // set below.
    const QSize pixels = (QSizeF(width(), height()) * dpr).toSize();
    QImage image = shape(m_source, pixels);
    if (image.isNull()) {
        return;
    }
    {
        // Painting detaches this image from the cached one, whose pixels stay uncoloured. SourceIn
        // scales the colour by the alpha already there, so the fill shows only within the shape.
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), m_color);
    }
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QPointF(0, 0), image);
}

}  // namespace tavik
