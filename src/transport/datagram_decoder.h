#pragma once

#include <QByteArrayView>

#include "transport/device_data_packet.h"

namespace tavik {

// Turns one received datagram into one message, the counterpart of
// MessageFramer for datagram transports.
class DatagramDecoder {
public:
    virtual ~DatagramDecoder() = default;

    // The message the datagram carries, or null when the datagram is dropped
    // (too short, malformed). Never throws for received data.
    [[nodiscard]] virtual DeviceDataPacketPtr decode(QByteArrayView datagram) = 0;
};

}  // namespace tavik
