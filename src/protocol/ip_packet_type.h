#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavik {

// Kind of a binary target packet, carried as one byte on the wire.
enum class IpPacketType : quint8 {
    cmd,        // 0x40, request to the target (datagram header only)
    cmdAnswer,  // 0x80, answer to a request
    data,       // 0x10, measured data, among them shots
    event,      // 0x20, target event; not used by the program
    debug,      // 0x30, target debug output
};

[[nodiscard]] quint8 wireCode(IpPacketType type);
// The type of a wire byte, or nothing for a byte that is none of the five codes.
[[nodiscard]] std::optional<IpPacketType> ipPacketTypeFromWire(quint8 code);
// As above, failing with ArgumentError "Wrong packet type" for an unknown byte.
[[nodiscard]] IpPacketType ipPacketTypeFromByte(quint8 code);
// "IpPacketType." followed by the value name.
[[nodiscard]] QString toString(IpPacketType type);

}  // namespace tavik
