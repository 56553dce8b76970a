/*
 * Converts three enumerations to and from text through one constant table each. An enumerator's
 * numeric value is its row in the table, so one table serves both directions: writing indexes it
 * directly, while reading scans it and turns the row found back into the enumerator.
 */
#include "protocol/lane_packet_types.h"

#include <array>
#include <cstddef>

namespace tavik {

namespace {

struct Names {
    const char* value;
    const char* written;
};

// The rows must stand in the declaration order of the enumerators: session has the value 1 and so
// needs row 1. Swapped rows would still compile and give wrong names both ways.
constexpr std::array<Names, 2> kDataTypes{{{"shot", "Shot"}, {"session", "Session"}}};
constexpr std::array<Names, 4> kOperations{{
    {"match", "Match"},
    {"sighting", "Sighting"},
    {"relayStart", "RelayStart"},
    {"setBib", "SetBib"},
}};
constexpr std::array<Names, 3> kEvents{{
    {"connect", "Connect"},
    {"disconnect", "Disconnect"},
    {"setTarget", "SetTarget"},
}};

template <typename Enum, std::size_t N>
std::optional<Enum> fromWire(const std::array<Names, N>& table, const QString& name) {
    // No match falls through to an empty result: "SetBib" stops at row 3 and gives setBib, while
    // "setBib" finds nothing.
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(table[i].written)) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString textForm(const char* typeName, const std::array<Names, N>& table, Enum value) {
    // The value indexes the table unchecked, so it must be a declared enumerator. relayStart is 2
    // and gives "SessionOperationType.relayStart".
    return QLatin1String(typeName) + QLatin1Char('.') +
           QLatin1String(table[static_cast<std::size_t>(value)].value);
}

}  // namespace

QString writtenName(ServerDataPacketType type) {
    return QLatin1String(kDataTypes[static_cast<std::size_t>(type)].written);
}

QString writtenName(SessionOperationType type) {
    return QLatin1String(kOperations[static_cast<std::size_t>(type)].written);
}

QString writtenName(ServerEventPacketType type) {
    return QLatin1String(kEvents[static_cast<std::size_t>(type)].written);
}

QString toString(ServerDataPacketType type) {
    return textForm("ServerDataPacketType", kDataTypes, type);
}

QString toString(SessionOperationType type) {
    return textForm("SessionOperationType", kOperations, type);
}

QString toString(ServerEventPacketType type) {
    return textForm("ServerEventPacketType", kEvents, type);
}

std::optional<ServerDataPacketType> serverDataPacketTypeFromWire(const QString& name) {
    return fromWire<ServerDataPacketType>(kDataTypes, name);
}

std::optional<SessionOperationType> sessionOperationTypeFromWire(const QString& name) {
    return fromWire<SessionOperationType>(kOperations, name);
}

std::optional<ServerEventPacketType> serverEventPacketTypeFromWire(const QString& name) {
    return fromWire<ServerEventPacketType>(kEvents, name);
}

}  // namespace tavik
