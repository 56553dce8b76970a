/*
 * Builds the bytes a request is sent as, and reads a command block back from bytes. Both encoders
 * fill an EtV1CommandBlock from the request, serialize it and append the request's buffer under
 * one shared condition; the UDP form also puts a datagram header in front. No state is kept
 * between calls.
 */
#include "protocol/et_v1_request_encoding.h"

#include <QtEndian>

#include "protocol/et_v1_packet.h"

namespace tavik {

namespace {

// A request with both an answer length and a buffer sends the block alone: its length field then
// holds the answer length and could not describe the appended bytes.
bool sendsBuffer(const DeviceRequest& request) {
    return request.answerLength == 0 && request.buffer.has_value();
}

}  // namespace

EtV1CommandBlock EtV1CommandBlock::forRequest(const DeviceRequest& request) {
    EtV1CommandBlock block;
    block.requestType = request.answerLength != 0 ? 0x80 : 0x00;
    block.code = request.code;
    block.value = request.value;
    block.param = request.param;
    if (request.answerLength != 0) {
        block.length = request.answerLength;
    } else if (request.buffer) {
        block.length = static_cast<quint16>(request.buffer->size());
    }
    return block;
}

EtV1CommandBlock EtV1CommandBlock::parse(QByteArrayView bytes) {
    // Only the lower bound is checked; bytes after the first 8 are ignored, so a block may be
    // parsed from the front of a longer message.
    if (bytes.size() < kSize) {
        throw NotEnoughData();
    }
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    EtV1CommandBlock block;
    block.requestType = p[0];
    block.code = p[1];
    block.value = qFromLittleEndian<quint16>(p + 2);
    block.param = qFromLittleEndian<quint16>(p + 4);
    block.length = qFromLittleEndian<quint16>(p + 6);
    return block;
}

QByteArray EtV1CommandBlock::serialize() const {
    QByteArray bytes(kSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    p[0] = requestType;
    p[1] = code;
    qToLittleEndian<quint16>(value, p + 2);
    qToLittleEndian<quint16>(param, p + 4);
    qToLittleEndian<quint16>(length, p + 6);
    return bytes;
}

QByteArray encodeTcpRequest(const DeviceRequest& request) {
    QByteArray bytes = EtV1CommandBlock::forRequest(request).serialize();
    if (sendsBuffer(request)) {
        bytes.append(*request.buffer);
    }
    return bytes;
}

QByteArray encodeUdpRequest(const DeviceRequest& request) {
    const EtV1CommandBlock block = EtV1CommandBlock::forRequest(request);
    EtV1DatagramHeader header;
    header.id = 0;
    header.type = IpPacketType::cmd;
    // A write with a 4-byte buffer gives 8 + 4 = 12.
    header.length = static_cast<quint16>(EtV1CommandBlock::kSize + block.length);
    QByteArray bytes = header.serialize();
    bytes.append(block.serialize());
    if (sendsBuffer(request)) {
        bytes.append(*request.buffer);
    }
    return bytes;
}

}  // namespace tavik
