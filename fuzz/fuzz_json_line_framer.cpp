// JsonLineFramer on arbitrary bytes cut into arbitrary chunks: only JSON
// objects come out, at most one per line end, and pending bytes stay bounded.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "transport/json_line_framer.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte chooses the chunk size, 1 to 256.
    const qsizetype chunk = data[0] + 1;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 1,
                                static_cast<qsizetype>(size) - 1);

    tavik::JsonLineFramer framer;
    std::size_t messages = 0;
    for (qsizetype offset = 0; offset < stream.size(); offset += chunk) {
        const auto packets =
            framer.addBytes(stream.sliced(offset, std::min(chunk, stream.size() - offset)));
        for (const auto& message : packets) {
            const auto& packet = dynamic_cast<const tavik::JsonDeviceDataPacket&>(*message);
            require(packet.object().is_object());
            (void)packet.toString();
        }
        messages += packets.size();
        require(framer.pendingBytes() <= tavik::JsonLineFramer::kMaxLineBytes);
    }
    require(messages <= static_cast<std::size_t>(stream.count(tavik::JsonLineFramer::kDelimiter)));
    return 0;
}
