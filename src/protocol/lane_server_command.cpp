/*
 * Builds the commands for a lane server and writes them as bytes or as log text. The constructor
 * is private, so the factories alone pair a kind with its lane list, and the written forms are
 * derived from those two.
 */
#include "protocol/lane_server_command.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace tavik {

ServerCommand ServerCommand::listAllLanes() {
    return {Kind::listAllLanes, {}};
}

ServerCommand ServerCommand::listOneLane(std::int64_t lane) {
    return {Kind::listOneLane, {lane}};
}

ServerCommand ServerCommand::registerLane(std::int64_t lane) {
    return {Kind::registerLane, {lane}};
}

ServerCommand ServerCommand::unregisterLane() {
    return {Kind::unregisterLane, {}};
}

QString ServerCommand::name() const {
    switch (m_kind) {
        case Kind::listAllLanes:
        // Both listing kinds share one name. On the wire the lane list alone tells them apart: []
        // asks for all lanes, [7] for lane 7.
        case Kind::listOneLane:
            return QStringLiteral("GetLanes");
        case Kind::registerLane:
            return QStringLiteral("Register");
        case Kind::unregisterLane:
            return QStringLiteral("Unregister");
    }
    return {};
}

QByteArray ServerCommand::encode() const {
    // ordered_json keeps the keys in insertion order; plain json would sort them and put "Cmd"
    // first.
    nlohmann::ordered_json message;
    message["Type"] = "Cmd";
    message["Cmd"] = name().toStdString();
    message["Lanes"] = m_lanes;
    QByteArray bytes = QByteArray::fromStdString(message.dump());
    bytes.append('\r');
    return bytes;
}

QString ServerCommand::toString() const {
    QStringList lanes;
    for (const std::int64_t lane : m_lanes) {
        lanes.append(QString::number(lane));
    }
    return QStringLiteral("ServerCommand(") + name() + QStringLiteral(", [") +
           lanes.join(QStringLiteral(", ")) + QStringLiteral("])");
}

}  // namespace tavik
