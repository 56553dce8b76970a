#pragma once

#include <QString>
#include <optional>

namespace tavik {

// The enumerations of the lane server's data and event messages. Each value has
// a written name (its form on the wire, matched exactly, letter case included)
// and a text form: the type name, a point and the value name.

// Key "Data" of a data message.
enum class ServerDataPacketType { shot, session };
// Key "Operation" of a session message.
enum class SessionOperationType { match, sighting, relayStart, setBib };
// Key "Event" of an event message.
enum class ServerEventPacketType { connect, disconnect, setTarget };

[[nodiscard]] QString writtenName(ServerDataPacketType type);
[[nodiscard]] QString writtenName(SessionOperationType type);
[[nodiscard]] QString writtenName(ServerEventPacketType type);

[[nodiscard]] QString toString(ServerDataPacketType type);
[[nodiscard]] QString toString(SessionOperationType type);
[[nodiscard]] QString toString(ServerEventPacketType type);

// The value with exactly this written name, or nothing.
[[nodiscard]] std::optional<ServerDataPacketType> serverDataPacketTypeFromWire(const QString& name);
[[nodiscard]] std::optional<SessionOperationType> sessionOperationTypeFromWire(const QString& name);
[[nodiscard]] std::optional<ServerEventPacketType> serverEventPacketTypeFromWire(
    const QString& name);

}  // namespace tavik
