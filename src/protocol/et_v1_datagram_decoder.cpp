/*
 * Turns one datagram into a packet, checking its size, type byte and declared length in that
 * order, so that malformed input gives null instead of an exception.
 */
#include "protocol/et_v1_datagram_decoder.h"

#include "core/logging.h"

namespace tavik {

std::shared_ptr<const IPDeviceDataPacket> decodeEtV1Datagram(QByteArrayView datagram) {
    if (datagram.size() < EtV1DatagramHeader::kSize) {
        return nullptr;
    }
    const auto typeByte = static_cast<quint8>(datagram[4]);
    // Has to come before the parse, which throws on an unknown type byte.
    if (!ipPacketTypeFromWire(typeByte)) {
        qCWarning(lcProtocol).noquote()
            << QStringLiteral("Dropping a datagram with the wrong packet type 0x%1")
                   .arg(typeByte, 2, 16, QLatin1Char('0'));
        return nullptr;
    }
    const EtV1DatagramHeader header = EtV1DatagramHeader::parse(datagram);
    const qsizetype held = datagram.size() - EtV1DatagramHeader::kSize;
    // With a declared length of 20, a datagram of 25 bytes holds only 15 and is dropped; one of 30
    // bytes passes.
    if (held < header.length) {
        qCWarning(lcProtocol).noquote()
            << QStringLiteral("Dropping a datagram that declares %1 payload bytes but holds %2")
                   .arg(header.length)
                   .arg(held);
        return nullptr;
    }
    return std::make_shared<IPDeviceDataPacket>(
        header, datagram.sliced(EtV1DatagramHeader::kSize, header.length));
}

}  // namespace tavik
