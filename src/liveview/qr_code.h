#pragma once

#include <QImage>
#include <QString>

namespace tavik {

// A QR code as the screens show it.
struct QrCode {
    // 1 … 40; 0 when the text does not fit into any.
    int version = 0;
    // One pixel per module, black on white, with the four-module white margin around it that
    // readers need; null when the text does not fit. Scale it up without smoothing.
    QImage image;
};

// The text's UTF-8 bytes in the smallest QR code that holds them with error correction level M
// (about 15 % of the code may be lost), drawn by libqrencode.
[[nodiscard]] QrCode qrCode(const QString& text);

}  // namespace tavik
