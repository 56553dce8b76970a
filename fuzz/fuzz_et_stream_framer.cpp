// EtV1StreamFramer on arbitrary TCP bytes cut into arbitrary chunks: every
// packet must be exactly the bytes it was cut from, nothing may be lost or
// invented while the stream is aligned, and nothing may follow a stream error.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "protocol/et_v1_packet.h"
#include "protocol/et_v1_stream_framer.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the chunk size, 1 to 4096.
    const qsizetype chunk = ((data[0] << 8 | data[1]) % 4096) + 1;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 2,
                                static_cast<qsizetype>(size) - 2);

    tavik::EtV1StreamFramer framer;
    qsizetype consumed = 0;
    for (qsizetype offset = 0; offset < stream.size(); offset += chunk) {
        const bool brokenBefore = framer.streamError().has_value();
        const auto packets =
            framer.addBytes(stream.sliced(offset, std::min(chunk, stream.size() - offset)));
        require(!brokenBefore || packets.empty());
        for (const auto& message : packets) {
            const auto& packet = dynamic_cast<const tavik::IPDeviceDataPacket&>(*message);
            require(packet.isTcp());
            require(packet.payload().size() == packet.length());
            const QByteArray bytes = packet.headerBytes() + packet.payload().toByteArray();
            require(stream.sliced(consumed, bytes.size()) == QByteArrayView(bytes));
            consumed += bytes.size();
        }
    }
    if (!framer.streamError()) {
        require(consumed + framer.pendingBytes() == stream.size());
    }
    require(framer.pendingBytes() < tavik::EtV1TcpHeader::kSize + 65536);
    return 0;
}
