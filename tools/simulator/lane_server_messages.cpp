/*
 * Builds the JSON objects a simulated lane server sends and the byte lines that carry them.
 * Builders start from a small base that fixes "Type" and add their own keys; ordered_json keeps
 * keys in the order they were assigned, so the order of the statements is the order on the wire.
 * SimShotGenerator makes up shots that shotMessage can serialise. It draws from its own random
 * engine, so a shot depends on the seed and on how many calls came before.
 */
#include "simulator/lane_server_messages.h"

#include <algorithm>
#include <cmath>

#include "targets/shot_direction.h"

namespace tavik::sim {

namespace {

using nlohmann::ordered_json;

// toStdString yields UTF-8, the encoding dump() expects of every string it writes.
std::string text(const QString& value) {
    return value.toStdString();
}

ordered_json header(const char* type) {
    ordered_json message;
    message["Type"] = type;
    return message;
}

ordered_json sessionMessage(const char* operation, std::int64_t lane) {
    ordered_json message = header("Data");
    message["Data"] = "Session";
    message["Operation"] = operation;
    message["Lane"] = lane;
    return message;
}

ordered_json deviceEvent(const char* event, std::int64_t lane, const SimLaneDevice& device) {
    ordered_json message = header("Event");
    message["Event"] = event;
    message["Lane"] = lane;
    message["Device"] = device.toJson();
    return message;
}

}  // namespace

ordered_json SimLaneDevice::toJson() const {
    ordered_json object;
    object["Serial"] = text(serial);
    object["Function"] = text(function);
    object["Device"] = text(device);
    object["Connected"] = connected;
    return object;
}

ordered_json SimLane::toJson() const {
    ordered_json object;
    object["Lane"] = lane;
    object["Devices"] = ordered_json::array();
    for (const SimLaneDevice& device : devices) {
        object["Devices"].push_back(device.toJson());
    }
    return object;
}

// dump() without an indent adds no line breaks and escapes control characters inside strings, so
// the only raw carriage return is the one appended here and a reader can split on it.
QByteArray encodeLine(const ordered_json& message) {
    QByteArray bytes = QByteArray::fromStdString(message.dump());
    bytes.append('\r');
    return bytes;
}

ordered_json shotMessage(std::int64_t lane, const SimLaneShot& shot) {
    ordered_json message = header("Data");
    message["Data"] = "Shot";
    message["Index"] = shot.index;
    message["Time"] = shot.time;
    message["Relay"] = shot.relay;
    message["Phase"] = shot.phase;
    message["Lane"] = lane;
    // These checks ask whether the optional holds a value, not what it is: a present false or 0 is
    // still sent.
    if (shot.valid) {
        message["Valid"] = *shot.valid;
    }
    if (shot.miss) {
        message["Miss"] = *shot.miss;
    }
    if (shot.x) {
        message["X"] = *shot.x;
    }
    if (shot.y) {
        message["Y"] = *shot.y;
    }
    if (shot.integerPart || shot.decimalPart || shot.innerTen) {
        ordered_json value = ordered_json::object();
        if (shot.integerPart) {
            value["I"] = *shot.integerPart;
        }
        if (shot.decimalPart) {
            value["D"] = *shot.decimalPart;
        }
        if (shot.innerTen) {
            value["X"] = *shot.innerTen;
        }
        message["Value"] = std::move(value);
    }
    if (shot.direction) {
        message["Direction"] = *shot.direction;
    }
    return message;
}

ordered_json matchMessage(std::int64_t lane) {
    return sessionMessage("Match", lane);
}

ordered_json sightingMessage(std::int64_t lane) {
    return sessionMessage("Sighting", lane);
}

ordered_json relayStartMessage(std::int64_t lane, std::int64_t relay) {
    ordered_json message = sessionMessage("RelayStart", lane);
    message["Relay"] = relay;
    return message;
}

ordered_json setBibMessage(std::int64_t lane, std::int64_t bib, const QString& name,
                           const QString& surname) {
    ordered_json message = sessionMessage("SetBib", lane);
    message["Bib"] = bib;
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array.
    message["Shooter"] = {{"Name", text(name)}, {"Surname", text(surname)}};
    return message;
}

ordered_json connectMessage(std::int64_t lane, const SimLaneDevice& device) {
    return deviceEvent("Connect", lane, device);
}

ordered_json disconnectMessage(std::int64_t lane, const SimLaneDevice& device) {
    return deviceEvent("Disconnect", lane, device);
}

ordered_json setTargetMessage(std::int64_t lane, const QString& uuid, const QString& tag,
                              std::int64_t distance) {
    ordered_json message = header("Event");
    message["Event"] = "SetTarget";
    message["Lane"] = lane;
    message["Target"] = {{"Uuid", text(uuid)}, {"Tag", text(tag)}, {"Distance", distance}};
    return message;
}

ordered_json answerMessage(const QString& cmd, const QString& status,
                           const std::optional<ordered_json>& result) {
    ordered_json message = header("Answer");
    message["Cmd"] = text(cmd);
    message["Status"] = text(status);
    if (result) {
        message["Result"] = *result;
    }
    return message;
}

// spreadMm is the standard deviation of each axis, not a limit on it, and must be above zero for
// the distribution.
SimShotGenerator::SimShotGenerator(std::uint32_t seed, double spreadMm)
    : m_random(seed), m_spread(0.0, spreadMm) {}

SimLaneShot SimShotGenerator::next(std::int64_t time) {
    SimLaneShot shot;
    shot.index = m_index++;
    shot.time = time;
    // Rounded to hundredths before scoring, so the score matches the coordinates sent. Drawing y
    // before x would change the shots a seed gives.
    const double x = std::round(m_spread(m_random) * 100.0) / 100.0;
    const double y = std::round(m_spread(m_random) * 100.0) / 100.0;
    shot.x = x;
    shot.y = y;
    const double radius = std::hypot(x, y);
    // Counts the whole 0.25 mm steps beyond 2.5 mm; the cast drops the remainder. A radius of 4.0
    // gives 1.5 / 0.25 = 6, so 109 - 6 = 103 tenths, sent as 10 and 3.
    const auto lost = static_cast<std::int64_t>(std::max(0.0, radius - 2.5) / 0.25);
    std::int64_t tenths = std::max<std::int64_t>(0, 109 - lost);
    // The lowest score kept is 1.0, from 27.25 mm; at 27.5 mm, 100 steps are lost and the
    // remaining 9 tenths become 0.
    if (tenths < 10) {
        tenths = 0;  // outside the one ring
    }
    shot.integerPart = tenths / 10;
    shot.decimalPart = tenths % 10;
    shot.innerTen = radius <= 2.5 ? 1 : 0;
    // Devices report y upwards; directions are named as seen on the face.
    shot.direction = static_cast<std::int64_t>(tavik::direction(x, -y));
    shot.valid = true;
    // Only a score of zero counts as a miss, and such a shot still goes out with valid set to
    // true.
    shot.miss = tenths == 0;
    return shot;
}

}  // namespace tavik::sim
