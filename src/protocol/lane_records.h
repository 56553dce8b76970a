#pragma once

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "protocol/lane_packet_types.h"
#include "targets/shot_event.h"

namespace tavik {

// A shot that the lane server has scored ("Type" "Data", "Data" "Shot").
struct LaneShotRecord {
    // "Index" + 1.
    std::int64_t number = 0;
    std::int64_t time = 0;
    std::optional<double> x;
    std::optional<double> y;
    // Present only when the message's "Value" has both "I" and "D".
    std::optional<double> score;
    // Present only when the message's "Value" has "X".
    std::optional<bool> innerTen;
    // The direction index as sent; see toScoredShotEvent.
    std::optional<std::int64_t> direction;
    // The lane the server names; the lane device takes only its own.
    std::int64_t lane = 0;

    [[nodiscard]] QString toString() const;

    friend bool operator==(const LaneShotRecord&, const LaneShotRecord&) = default;
};

// A session operation of the lane server ("Type" "Data", "Data" "Session").
struct LaneSessionRecord {
    SessionOperationType operation = SessionOperationType::match;
    // The shooter's bib number and name; set by setBib only.
    std::int64_t bib = 0;
    QString name;
    QString surname;
    std::int64_t lane = 0;

    friend bool operator==(const LaneSessionRecord&, const LaneSessionRecord&) = default;
};

using LaneDataRecord = std::variant<LaneShotRecord, LaneSessionRecord>;

// An event on a lane ("Type" "Event").
struct LaneEventRecord {
    ServerEventPacketType kind = ServerEventPacketType::connect;
    // "Target"."Uuid" of setTarget; empty for the other kinds.
    QString targetUuid;
    std::int64_t lane = 0;

    friend bool operator==(const LaneEventRecord&, const LaneEventRecord&) = default;
};

// Decoders of the lane server's data and event messages. Any missing required
// key, wrong JSON type or unknown written name fails with a Failure; the
// controller logs the message and drops it. Keys that are only checked
// ("Relay", "Phase", "Valid", "Miss", the event's device record and
// target tag and distance) are validated and not kept. A shot whose score or
// number cannot be represented (the score's integer part or Index + 1 beyond
// 64 bits) fails as well, so that such a shot never reaches the session.
[[nodiscard]] LaneDataRecord decodeLaneData(const nlohmann::json& message);
[[nodiscard]] LaneEventRecord decodeLaneEvent(const nlohmann::json& message);

// The shot as the session takes it: absent x, y and score become 0.0, an
// absent inner-ten mark false, an absent direction center. A direction index
// outside the nine directions also becomes center, with a log line: the score
// is kept, only the arrow is lost.
[[nodiscard]] ScoredShotEvent toScoredShotEvent(const LaneShotRecord& record);

}  // namespace tavik
