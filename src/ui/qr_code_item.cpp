#include "ui/qr_code_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

#include "liveview/qr_code.h"

namespace tavik {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    m_code = text.isEmpty() ? QImage() : qrCode(text).image;
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter) {
    if (m_code.isNull()) {
        return;
    }
    const double side = std::min(width(), height());
    // Whole device pixels per module when they fit; else the code scaled down.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const double pixels = side * ratio / m_code.width();
    const double module = (pixels >= 1.0 ? std::floor(pixels) : pixels) / ratio;
    const double drawn = module * m_code.width();
    const QRectF target((width() - drawn) / 2, (height() - drawn) / 2, drawn, drawn);
    // Dark on light whatever the theme: readers need the light around the code.
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, m_code);
}

}  // namespace tavik
