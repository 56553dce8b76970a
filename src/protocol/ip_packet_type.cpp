/*
 * Translates packet types between the enum, the wire byte and log text. The enumerators' own
 * values run from 0 and are not the wire codes, so a cast cannot replace these functions.
 * wireCode() and ipPacketTypeFromWire() are inverse tables and must be changed together.
 */
#include "protocol/ip_packet_type.h"

#include "core/failures.h"

namespace tavik {

quint8 wireCode(IpPacketType type) {
    switch (type) {
        case IpPacketType::cmd:
            return 0x40;
        case IpPacketType::cmdAnswer:
            return 0x80;
        case IpPacketType::data:
            return 0x10;
        case IpPacketType::event:
            return 0x20;
        case IpPacketType::debug:
            return 0x30;
    }
    // Reached only with a value outside the enumerators. 0 is not a wire code, so
    // ipPacketTypeFromWire() would not accept it back.
    return 0;
}

// An unknown byte is an ordinary result here, not an exception, because the stream framer tests
// headers with it to notice a stream out of step.
std::optional<IpPacketType> ipPacketTypeFromWire(quint8 code) {
    switch (code) {
        case 0x40:
            return IpPacketType::cmd;
        case 0x80:
            return IpPacketType::cmdAnswer;
        case 0x10:
            return IpPacketType::data;
        case 0x20:
            return IpPacketType::event;
        case 0x30:
            return IpPacketType::debug;
        default:
            return std::nullopt;
    }
}

IpPacketType ipPacketTypeFromByte(quint8 code) {
    if (const auto type = ipPacketTypeFromWire(code)) {
        return *type;
    }
    throw ArgumentError("Wrong packet type");
}

QString toString(IpPacketType type) {
    switch (type) {
        case IpPacketType::cmd:
            return QStringLiteral("IpPacketType.cmd");
        case IpPacketType::cmdAnswer:
            return QStringLiteral("IpPacketType.cmdAnswer");
        case IpPacketType::data:
            return QStringLiteral("IpPacketType.data");
        case IpPacketType::event:
            return QStringLiteral("IpPacketType.event");
        case IpPacketType::debug:
            return QStringLiteral("IpPacketType.debug");
    }
    return {};
}

}  // namespace tavik
