/*
 * Encodes text with libqrencode and copies the resulting modules into a one-bit image with a white
 * margin.
 */
#include "liveview/qr_code.h"

#include <qrencode.h>
#include <memory>

namespace tavik {

namespace {

// Readers need four light modules around the code.
constexpr int kQuietZone = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QrCode qrCode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The explicit length keeps a zero byte in the text from ending it.
    const std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
        0, QR_ECLEVEL_M));
    if (!code) {
        return {};
    }
    // Version 1 is 21 modules wide, which gives 21 + 2 * 4 = 29 pixels.
    const int side = code->width + 2 * kQuietZone;
    QImage image(side, side, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // A new QImage has undefined contents; index 0 makes it all white, margin included, so the
    // loop sets dark modules only.
    image.fill(0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte is the module's colour: 1 dark.
            if (code->data[y * code->width + x] & 1) {
                image.setPixel(x + kQuietZone, y + kQuietZone, 1);
            }
        }
    }
    return {code->version, image};
}

}  // namespace tavik
