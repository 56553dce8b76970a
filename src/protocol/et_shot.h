#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace tavik {

// Data packet type, carried in the code byte of a data packet's header.
enum class EtDataPacketType : quint8 { capture = 1, shot = 2 };

// "EtDataPacketType." followed by the value name.
[[nodiscard]] QString toString(EtDataPacketType type);

// A shot as the target reports it: its time stamp and position (millimetres
// from the centre, y upwards), widened from single precision.
struct EtShot {
    quint32 time = 0;
    double x = 0.0;
    double y = 0.0;

    [[nodiscard]] QString toString() const;

    friend bool operator==(const EtShot&, const EtShot&) = default;
};

// Shot payload, little-endian: 4 unused bytes, time (u32), x (f32), y (f32);
// bytes after the first 16 are ignored.
inline constexpr qsizetype kShotPayloadSize = 16;

// Fails with NotEnoughData below 16 bytes.
[[nodiscard]] EtShot decodeShotPayload(QByteArrayView payload);
// The 16-byte payload of a shot (x and y narrowed to single precision); the
// first word is free for the target's own use.
[[nodiscard]] QByteArray encodeShotPayload(const EtShot& shot, quint32 firstWord = 0);

}  // namespace tavik
