#pragma once

#include <cstdint>

#include "protocol/secondary_et_transport_controller.h"

namespace tavik {

// The lane server connection of one lane: registers the lane on initialize and
// unregisters on close; everything else as SecondaryEtTransportController.
// Messages are not filtered by lane: the server sends what it sends.
class LaneTransportController final : public SecondaryEtTransportController {
    Q_OBJECT
public:
    explicit LaneTransportController(std::int64_t lane, QObject* parent = nullptr);

    // "Register" with [lane]; the answer's content is not looked at.
    QCoro::Task<void> initialize() override;
    // "Unregister" with an empty lane list, whatever the lane.
    QCoro::Task<void> close() override;

    [[nodiscard]] std::int64_t lane() const { return m_lane; }

private:
    std::int64_t m_lane;
};

}  // namespace tavik
