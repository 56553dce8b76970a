/*
 * Frames the use of a connection with two commands; initialize and close each wait for the answer,
 * so a timeout or an unwired transport reaches their caller.
 */
#include "protocol/lane_transport_controller.h"

namespace tavik {

LaneTransportController::LaneTransportController(std::int64_t lane, QObject* parent)
    : SecondaryEtTransportController(parent), m_lane(lane) {}

QCoro::Task<void> LaneTransportController::initialize() {
    co_await sendServerCommand(ServerCommand::registerLane(m_lane));
}

QCoro::Task<void> LaneTransportController::close() {
    co_await sendServerCommand(ServerCommand::unregisterLane());
}

}  // namespace tavik
