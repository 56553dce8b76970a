// Arbitrary bytes from a lane server: cut into lines by the JSON line framer
// (in two chunks, split where the first byte says), dispatched by the lane
// controller, and every record that comes out converted or decoded as the
// device layer will.
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "core/failures.h"
#include "fuzz_support.h"
#include "protocol/secondary_et_transport_controller.h"
#include "transport/json_line_framer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto split = static_cast<std::size_t>(data[0]) % size;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1,
                               static_cast<qsizetype>(size - 1));

    tavik::SecondaryEtTransportController controller;
    auto records = controller.data().listen([](const tavik::LaneDataRecord& record) {
        if (const auto* shot = std::get_if<tavik::LaneShotRecord>(&record)) {
            const tavik::ScoredShotEvent event = tavik::toScoredShotEvent(*shot);
            (void)tavik::directionText(event.direction);
            (void)shot->toString();
        }
    });
    auto events = controller.events().listen(
        [](const tavik::LaneEventRecord& record) { (void)tavik::toString(record.kind); });
    auto answers = controller.answers().listen([](const tavik::DeviceDataPacketPtr& packet) {
        const auto& answer = static_cast<const tavik::JsonDeviceDataPacket&>(*packet).object();
        try {
            for (const tavik::LaneInfo& lane : tavik::decodeLaneList(answer)) {
                (void)tavik::laneTargetReady(lane);
                (void)lane.toString();
            }
        } catch (const tavik::Failure&) {
            // A lane list that does not decode fails the caller's command; nothing to do here.
        }
    });

    tavik::JsonLineFramer framer;
    const qsizetype first = std::min(static_cast<qsizetype>(split), bytes.size());
    for (const QByteArrayView chunk : {bytes.first(first), bytes.sliced(first)}) {
        for (const auto& packet : framer.addBytes(chunk)) {
            controller.handlePacket(packet);
        }
    }
    return 0;
}
