#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tavik {

// A command to a lane server. The kinds fix the command name and which lanes
// are sent: listing all lanes and unregistering always send an empty list.
class ServerCommand {
public:
    enum class Kind { listAllLanes, listOneLane, registerLane, unregisterLane };

    [[nodiscard]] static ServerCommand listAllLanes();
    [[nodiscard]] static ServerCommand listOneLane(std::int64_t lane);
    [[nodiscard]] static ServerCommand registerLane(std::int64_t lane);
    [[nodiscard]] static ServerCommand unregisterLane();

    [[nodiscard]] Kind kind() const { return m_kind; }
    // "GetLanes", "Register" or "Unregister".
    [[nodiscard]] QString name() const;
    [[nodiscard]] const std::vector<std::int64_t>& lanes() const { return m_lanes; }

    // {"Type":"Cmd","Cmd":name,"Lanes":[lanes]} as compact JSON in this key
    // order, followed by a carriage return, in UTF-8.
    [[nodiscard]] QByteArray encode() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const ServerCommand&, const ServerCommand&) = default;

private:
    ServerCommand(Kind kind, std::vector<std::int64_t> lanes)
        : m_kind(kind), m_lanes(std::move(lanes)) {}

    Kind m_kind;
    std::vector<std::int64_t> m_lanes;
};

}  // namespace tavik
