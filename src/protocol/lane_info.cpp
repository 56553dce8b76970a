/*
 * Converts lanes and their devices between the server's JSON and structs. decodeLaneList() calls
 * decodeLaneInfo() for each lane, which calls decodeConnectedDevice() for each device; the first
 * bad field throws through all of them, so no partly filled list is returned. toJson() writes the
 * same keys that the decoders read.
 */
#include "protocol/lane_info.h"

#include "core/failures.h"
#include "protocol/lane_json_fields.h"

namespace tavik {

// The argument is unnamed because the enum has one value. A second value needs a real choice here,
// in toString() and in the FromWire function; the device type works the same way.
QString writtenName(ServerConnectedDevicesFunction) {
    return QStringLiteral("RealShot");
}

QString writtenName(ServerConnectedDevicesType) {
    return QStringLiteral("ETarget");
}

QString toString(ServerConnectedDevicesFunction) {
    return QStringLiteral("ServerConnectedDevicesFunction.realShot");
}

QString toString(ServerConnectedDevicesType) {
    return QStringLiteral("ServerConnectedDevicesType.et");
}

// Compares with writtenName(), so reading and writing share one spelling. "REALSHOT" matches, but
// a name with a space around it does not.
ServerConnectedDevicesFunction serverConnectedDevicesFunctionFromWire(const QString& name) {
    if (name.compare(writtenName(ServerConnectedDevicesFunction::realShot), Qt::CaseInsensitive) ==
        0) {
        return ServerConnectedDevicesFunction::realShot;
    }
    throw ArgumentError("");
}

ServerConnectedDevicesType serverConnectedDevicesTypeFromWire(const QString& name) {
    if (name.compare(writtenName(ServerConnectedDevicesType::et), Qt::CaseInsensitive) == 0) {
        return ServerConnectedDevicesType::et;
    }
    throw ArgumentError("");
}

nlohmann::ordered_json ConnectedDevice::toJson() const {
    // ordered_json keeps the order of insertion; plain json would sort the keys and put
    // "Connected" first.
    nlohmann::ordered_json object;
    object["Serial"] = serial.toStdString();
    object["Function"] = writtenName(function).toStdString();
    object["Device"] = writtenName(deviceType).toStdString();
    object["Connected"] = connected;
    return object;
}

QString ConnectedDevice::toString() const {
    return QString::fromStdString(toJson().dump());
}

nlohmann::ordered_json LaneInfo::toJson() const {
    nlohmann::ordered_json object;
    object["Lane"] = lane;
    // Created as an array up front, so a lane without devices is written with [] and not null.
    auto list = nlohmann::ordered_json::array();
    for (const ConnectedDevice& device : devices) {
        list.push_back(device.toJson());
    }
    object["Devices"] = std::move(list);
    return object;
}

QString LaneInfo::toString() const {
    return QString::fromStdString(toJson().dump());
}

ConnectedDevice decodeConnectedDevice(const nlohmann::json& record) {
    ConnectedDevice device;
    device.serial = requireString(record, "Serial");
    device.function = serverConnectedDevicesFunctionFromWire(requireString(record, "Function"));
    device.deviceType = serverConnectedDevicesTypeFromWire(requireString(record, "Device"));
    device.connected = requireBool(record, "Connected");
    return device;
}

LaneInfo decodeLaneInfo(const nlohmann::json& record) {
    LaneInfo info;
    info.lane = requireInt(record, "Lane");
    for (const auto& device : requireArray(record, "Devices")) {
        info.devices.push_back(decodeConnectedDevice(device));
    }
    return info;
}

std::vector<LaneInfo> decodeLaneList(const nlohmann::json& answer) {
    std::vector<LaneInfo> lanes;
    // Both helpers return references into the answer, so nothing is copied and the range stays
    // valid for the whole loop.
    for (const auto& lane : requireArray(requireObject(answer, "Result"), "Lanes")) {
        lanes.push_back(decodeLaneInfo(lane));
    }
    return lanes;
}

bool laneTargetReady(const LaneInfo& lane) {
    for (const ConnectedDevice& device : lane.devices) {
        if (device.function == ServerConnectedDevicesFunction::realShot) {
            // Returns at the first match whatever its state: a disconnected device followed by a
            // connected one gives false.
            return device.connected;
        }
    }
    return false;
}

}  // namespace tavik
