#pragma once

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace tavik {

// What a device on a lane does; the only value is written "RealShot".
enum class ServerConnectedDevicesFunction { realShot };
// Kind of a device on a lane; the only value is written "ETarget".
enum class ServerConnectedDevicesType { et };

[[nodiscard]] QString writtenName(ServerConnectedDevicesFunction function);
[[nodiscard]] QString writtenName(ServerConnectedDevicesType type);
// "ServerConnectedDevicesFunction." / "ServerConnectedDevicesType." followed by the value name.
[[nodiscard]] QString toString(ServerConnectedDevicesFunction function);
[[nodiscard]] QString toString(ServerConnectedDevicesType type);

// Read without regard to letter case; an unknown name fails with an
// ArgumentError without text.
[[nodiscard]] ServerConnectedDevicesFunction serverConnectedDevicesFunctionFromWire(
    const QString& name);
[[nodiscard]] ServerConnectedDevicesType serverConnectedDevicesTypeFromWire(const QString& name);

// One device on a lane, as the lane server lists it.
struct ConnectedDevice {
    QString serial;
    ServerConnectedDevicesFunction function = ServerConnectedDevicesFunction::realShot;
    ServerConnectedDevicesType deviceType = ServerConnectedDevicesType::et;
    // The device is connected to the lane server.
    bool connected = false;

    // {"Serial", "Function", "Device", "Connected"} in this order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const ConnectedDevice&, const ConnectedDevice&) = default;
};

// One lane of a lane server with its devices in the server's order.
struct LaneInfo {
    std::int64_t lane = 0;
    std::vector<ConnectedDevice> devices;

    // {"Lane", "Devices"} in this order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const LaneInfo&, const LaneInfo&) = default;
};

// Decoders of the records in a "GetLanes" answer and in the lane events. Every
// key is required; a missing key, a wrong JSON type or an unknown "Function"
// or "Device" name fails (FormatError, TypeError, ArgumentError).
[[nodiscard]] ConnectedDevice decodeConnectedDevice(const nlohmann::json& record);
[[nodiscard]] LaneInfo decodeLaneInfo(const nlohmann::json& record);
// "Result"."Lanes" of an answer, in the server's order; one bad record fails the whole list.
[[nodiscard]] std::vector<LaneInfo> decodeLaneList(const nlohmann::json& answer);

// The lane's target delivers shots: the first "RealShot" device of the lane
// exists and is connected. Later devices do not count.
[[nodiscard]] bool laneTargetReady(const LaneInfo& lane);

}  // namespace tavik
