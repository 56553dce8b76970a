#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/event_stream.h"
#include "protocol/lane_info.h"
#include "protocol/lane_records.h"
#include "protocol/lane_server_command.h"
#include "transport/transport_controller.h"

namespace tavik {

using JsonPacketPtr = std::shared_ptr<const JsonDeviceDataPacket>;

// Speaks the JSON lane protocol with a lane server: sorts incoming messages by
// their "Type" (answers to the waiting command, data records and event records
// to their streams), sends server commands and waits for their answers, and
// lists the server's lanes. Used as it is for the lane server itself, and as
// LaneTransportController for one lane.
class SecondaryEtTransportController : public TransportController {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kServerCommandTimeout{1000};

    explicit SecondaryEtTransportController(QObject* parent = nullptr);

    // "Answer" goes to the answers stream, "Data" and "Event" are decoded onto
    // the data and events streams; a message that cannot be decoded, has an
    // unknown "Type" or none at all is logged and dropped. A packet that is not
    // a JsonDeviceDataPacket fails with ArgumentError.
    void handlePacket(const DeviceDataPacketPtr& packet) override;
    // Nothing to do for the lane server.
    QCoro::Task<void> initialize() override;
    QCoro::Task<void> close() override;

    // Sends the command and returns the next answer that arrives within one
    // second; commands carry no identifier, so callers send one at a time. An
    // answer naming another command is logged and used anyway. Fails with
    // TransportNotConnected when no transport is wired (nothing is sent) and
    // with TimeoutFailure "ServerCommand timed out 1000 msec".
    QCoro::Task<JsonPacketPtr> sendServerCommand(ServerCommand command);

    // The server's lanes in its order; no value when the answer's status is not
    // "Ok". A lane list that cannot be decoded fails with the decoding failure.
    QCoro::Task<std::optional<std::vector<LaneInfo>>> getAllLanes();
    // The first lane of the answer for this lane; no value when the status is
    // not "Ok"; NoElementError when the server lists no lane.
    QCoro::Task<std::optional<LaneInfo>> getSingleLane(std::int64_t lane);

    // Shots and session records in arrival order; buffered until the device listens.
    [[nodiscard]] SingleListenerStream<LaneDataRecord>& data() { return m_data; }
    // Lane events in arrival order; buffered until the device listens.
    [[nodiscard]] SingleListenerStream<LaneEventRecord>& events() { return m_events; }

private:
    SingleListenerStream<LaneDataRecord> m_data;
    SingleListenerStream<LaneEventRecord> m_events;
};

}  // namespace tavik
