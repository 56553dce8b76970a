/*
 * Converts a shot between its 16-byte payload and the struct, and names the data packet types.
 * Decoder and encoder share the same offsets, so they must change together.
 */
#include "protocol/et_shot.h"

#include <QtEndian>
#include <bit>

#include "protocol/et_v1_packet.h"

namespace tavik {

QString toString(EtDataPacketType type) {
    switch (type) {
        case EtDataPacketType::capture:
            return QStringLiteral("EtDataPacketType.capture");
        case EtDataPacketType::shot:
            return QStringLiteral("EtDataPacketType.shot");
    }
    // Reached only by a number outside the enumeration, such as one cast from a byte.
    return {};
}

QString EtShot::toString() const {
    return QStringLiteral("EtShot(time: %1, x: %2, y: %3)").arg(time).arg(x).arg(y);
}

EtShot decodeShotPayload(QByteArrayView payload) {
    if (payload.size() < kShotPayloadSize) {
        throw NotEnoughData();
    }
    const auto* p = reinterpret_cast<const uchar*>(payload.data());
    EtShot shot;
    shot.time = qFromLittleEndian<quint32>(p + 4);
    // Byte order is settled on the integer first, then its bits are taken as a float: 0x3F800000
    // becomes 1.0.
    shot.x = std::bit_cast<float>(qFromLittleEndian<quint32>(p + 8));
    shot.y = std::bit_cast<float>(qFromLittleEndian<quint32>(p + 12));
    return shot;
}

QByteArray encodeShotPayload(const EtShot& shot, quint32 firstWord) {
    QByteArray bytes(kShotPayloadSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(firstWord, p);
    qToLittleEndian<quint32>(shot.time, p + 4);
    // Narrowing rounds: 0.1 decodes to the nearest float, which no longer equals the original
    // double.
    qToLittleEndian<quint32>(std::bit_cast<quint32>(static_cast<float>(shot.x)), p + 8);
    qToLittleEndian<quint32>(std::bit_cast<quint32>(static_cast<float>(shot.y)), p + 12);
    return bytes;
}

}  // namespace tavik
