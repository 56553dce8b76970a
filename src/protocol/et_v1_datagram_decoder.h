#pragma once

#include <memory>

#include "protocol/et_v1_packet.h"
#include "transport/datagram_decoder.h"

namespace tavik {

// One datagram of a target: the 10-byte datagram header and `length` payload
// bytes; bytes after the payload are ignored. Null when the datagram is
// shorter than a header (silently), has an unknown type byte, or declares more
// payload than it holds (both with a log line).
[[nodiscard]] std::shared_ptr<const IPDeviceDataPacket> decodeEtV1Datagram(QByteArrayView datagram);

class EtV1DatagramDecoder final : public DatagramDecoder {
public:
    [[nodiscard]] DeviceDataPacketPtr decode(QByteArrayView datagram) override {
        return decodeEtV1Datagram(datagram);
    }
};

}  // namespace tavik
