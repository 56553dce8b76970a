#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

#include "protocol/device_request.h"

namespace tavik {

// The 8 bytes every request starts with, little-endian: request type (0x80
// when answer data is asked for, else 0x00), code, value (2), param (2), and
// length (2): the answer length when not 0, else the size of the data buffer.
struct EtV1CommandBlock {
    static constexpr qsizetype kSize = 8;

    quint8 requestType = 0;
    quint8 code = 0;
    quint16 value = 0;
    quint16 param = 0;
    quint16 length = 0;

    [[nodiscard]] static EtV1CommandBlock forRequest(const DeviceRequest& request);
    // Fails with NotEnoughData below 8 bytes.
    [[nodiscard]] static EtV1CommandBlock parse(QByteArrayView bytes);
    [[nodiscard]] QByteArray serialize() const;

    friend bool operator==(const EtV1CommandBlock&, const EtV1CommandBlock&) = default;
};

// Turns a request into the bytes a transport sends; chosen with the transport.
using RequestEncoder = std::function<QByteArray(const DeviceRequest&)>;

// Over TCP: the command block, then the data buffer when no answer data is asked for.
[[nodiscard]] QByteArray encodeTcpRequest(const DeviceRequest& request);
// Over UDP, one datagram: a datagram header of type cmd whose length is 8 plus
// the block's length field, the command block, then the data buffer when no
// answer data is asked for. For a read the header counts the answer length,
// not the bytes sent.
[[nodiscard]] QByteArray encodeUdpRequest(const DeviceRequest& request);

}  // namespace tavik
