// A lane server's lines while the program waits for the answer to "GetLanes"
// (all lanes, or one lane): cut by the JSON line framer and dispatched by the
// lane controller, with data and event messages mixed in. The command goes out
// once, the first answer ends the wait, a status other than "Ok" gives no
// value, and a lane list that does not decode fails with a typed failure.
//
// Input: one byte of options (bit 0 clear: all lanes; set: the lane given by
// the other seven bits), then the bytes of the connection.
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "protocol/secondary_et_transport_controller.h"
#include "transport/json_line_framer.h"

using tavik::fuzz::require;

namespace {

// A failure answer that the harness sends once the input has run out, so that
// the command is not left waiting for its time-out. The line end first closes
// whatever partial line the input left.
const QByteArray kClosingAnswer =
    QByteArrayLiteral("\r{\"Type\":\"Answer\",\"Cmd\":\"GetLanes\",\"Status\":\"Fuzz\"}\r");

bool statusOk(const nlohmann::json& answer) {
    const auto it = answer.find("Status");
    return it != answer.end() && *it == "Ok";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool single = (data[0] & 1) != 0;
    const std::int64_t lane = data[0] >> 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1,
                               static_cast<qsizetype>(size) - 1);

    tavik::SecondaryEtTransportController controller;
    std::vector<QByteArray> sent;
    const auto sending =
        controller.outgoingBytes().listen([&](const QByteArray& b) { sent.push_back(b); });
    // Packets, not copies of their JSON: a copy of deeply nested JSON recurses.
    std::vector<tavik::DeviceDataPacketPtr> answers;
    const auto answering = controller.answers().listen(
        [&](const tavik::DeviceDataPacketPtr& p) { answers.push_back(p); });
    const auto records = controller.data().listen([](const tavik::LaneDataRecord& record) {
        if (const auto* shot = std::get_if<tavik::LaneShotRecord>(&record)) {
            (void)tavik::directionText(tavik::toScoredShotEvent(*shot).direction);
        }
    });
    const auto events = controller.events().listen(
        [](const tavik::LaneEventRecord& record) { (void)tavik::toString(record.kind); });

    const auto allLanes = single ? nullptr : tavik::fuzz::start(controller.getAllLanes());
    const auto oneLane = single ? tavik::fuzz::start(controller.getSingleLane(lane)) : nullptr;
    const auto done = [&] { return single ? oneLane->done : allLanes->done; };
    std::optional<std::size_t> answersAtEnd;

    tavik::JsonLineFramer framer;
    for (const QByteArrayView chunk : {bytes, QByteArrayView(kClosingAnswer)}) {
        for (const auto& packet : framer.addBytes(chunk)) {
            controller.handlePacket(packet);
            if (done() && !answersAtEnd) {
                answersAtEnd = answers.size();
            }
        }
    }
    require(done() && answersAtEnd == 1u);
    const auto command =
        single ? tavik::ServerCommand::listOneLane(lane) : tavik::ServerCommand::listAllLanes();
    require(sent.size() == 1 && sent.front() == command.encode());

    const nlohmann::json& answer =
        static_cast<const tavik::JsonDeviceDataPacket&>(*answers.front()).object();
    if (single) {
        if (!statusOk(answer)) {
            require(oneLane->succeeded() && !oneLane->value->has_value());
        } else if (oneLane->succeeded()) {
            const nlohmann::json& first = answer.at("Result").at("Lanes").at(0);
            require(oneLane->value->has_value() && (*oneLane->value)->lane == first.at("Lane"));
        } else {
            require(oneLane->failureText().has_value());
        }
    } else {
        if (!statusOk(answer)) {
            require(allLanes->succeeded() && !allLanes->value->has_value());
        } else if (allLanes->succeeded()) {
            require(allLanes->value->has_value() &&
                    (*allLanes->value)->size() == answer.at("Result").at("Lanes").size());
        } else {
            require(allLanes->failureText().has_value());
        }
    }
    tavik::fuzz::flushDeferredDeletes();
    return 0;
}
