#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

namespace tavik {

// One complete incoming message of a device connection. Two kinds exist: the
// binary packet of the electronic targets (IPDeviceDataPacket, in protocol/)
// and the JSON object of the lane protocol (JsonDeviceDataPacket, below).
// Controllers tell the kinds apart with dynamic_cast.
class DeviceDataPacket {
public:
    virtual ~DeviceDataPacket() = default;
    // Short text used in trace lines.
    [[nodiscard]] virtual QString toString() const = 0;

protected:
    DeviceDataPacket() = default;
    DeviceDataPacket(const DeviceDataPacket&) = default;
    DeviceDataPacket& operator=(const DeviceDataPacket&) = default;
};

// Messages are shared read-only between every listener of a packet stream.
using DeviceDataPacketPtr = std::shared_ptr<const DeviceDataPacket>;

// One JSON object decoded from a line of the lane protocol.
class JsonDeviceDataPacket final : public DeviceDataPacket {
public:
    explicit JsonDeviceDataPacket(nlohmann::json object) : m_object(std::move(object)) {}

    [[nodiscard]] const nlohmann::json& object() const { return m_object; }
    [[nodiscard]] QString toString() const override {
        return QString::fromStdString(
            m_object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    friend bool operator==(const JsonDeviceDataPacket& a, const JsonDeviceDataPacket& b) {
        return a.m_object == b.m_object;
    }

private:
    nlohmann::json m_object;
};

}  // namespace tavik
