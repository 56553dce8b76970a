#pragma once

#include <QHostAddress>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

namespace tavik {

// Kinds of devices the program knows, in declared order. Searched targets carry a
// product identifier that selects their kind; secondaryEt and server have none.
enum class TavikDeviceType { secondaryEt, server, vqw, et };

inline constexpr int kProductVqw = 0x2017;
inline constexpr int kProductEt = 0xF000;

[[nodiscard]] QString deviceTypeName(TavikDeviceType type);
// "TavikDeviceType." followed by the value name.
[[nodiscard]] QString deviceTypeText(TavikDeviceType type);
// Fails with ArgumentError for a name that is not one of the four values.
[[nodiscard]] TavikDeviceType deviceTypeFromName(const QString& name);
[[nodiscard]] std::optional<int> productIdOf(TavikDeviceType type);
// The first type whose product identifier equals `product`, if any.
[[nodiscard]] std::optional<TavikDeviceType> deviceTypeForProduct(int product);

// Base64 text of the address's raw bytes in network order (4 bytes IPv4, 16 bytes IPv6).
[[nodiscard]] QString encodeAddress(const QHostAddress& address);
// Reverse of encodeAddress; fails with FormatError on bad Base64 or a length other than 4/16.
[[nodiscard]] QHostAddress decodeAddress(const QString& text);

struct Endpoint {
    QHostAddress address;
    int port = 0;

    [[nodiscard]] nlohmann::ordered_json toJson() const;
    [[nodiscard]] static Endpoint fromJson(const nlohmann::json& json);
    [[nodiscard]] static Endpoint fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// A lane server announced by multicast DNS.
struct ServerDeviceInfo {
    QString name;
    Endpoint endpoint;

    [[nodiscard]] static constexpr TavikDeviceType deviceType() { return TavikDeviceType::server; }
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const ServerDeviceInfo&, const ServerDeviceInfo&) = default;
};

// One lane of a lane server; its name is the server's name.
struct SecondaryEtDeviceInfo {
    Endpoint endpoint;
    int lane = 0;
    QString name;

    [[nodiscard]] static constexpr TavikDeviceType deviceType() {
        return TavikDeviceType::secondaryEt;
    }
    [[nodiscard]] int laneNumber() const { return lane; }
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    friend bool operator==(const SecondaryEtDeviceInfo&, const SecondaryEtDeviceInfo&) = default;
};

// A target found by the UDP search. Fields are in the order of its JSON members.
struct IpDeviceInfo {
    int vendor = 0;
    int product = 0;
    int hardwareVersion = 0;
    int firmwareVersion = 0;
    QString serialNumber;
    std::optional<bool> busy;
    std::optional<bool> stub;
    bool connected = false;
    std::optional<int> hardwareModel;
    QHostAddress host;
    int port = 0;
    QHostAddress clientIpAddr;
    std::optional<int> rawVoltage;
    std::optional<bool> usbPowered;
    std::optional<int> charge;
    std::optional<bool> charging;
    std::optional<double> voltage;
    std::optional<int> wifiMode;
    std::optional<int> laneNum;
    std::optional<int> udpPort;
    bool canBlink = false;

    // Fails with NoElementError when the product matches no device type.
    [[nodiscard]] TavikDeviceType deviceType() const;
    // "TAVIK_" followed by the serial number.
    [[nodiscard]] QString name() const { return QStringLiteral("TAVIK_") + serialNumber; }
    [[nodiscard]] Endpoint endpoint() const { return Endpoint{host, port}; }
    // Fails with a NotImplementedFailure without text when laneNum is absent.
    [[nodiscard]] int laneNumber() const;
    // Fails like deviceType() for a product that matches no device type.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    // Identity of a target as the device list sees it: host, port and the
    // carried-through values do not take part.
    friend bool operator==(const IpDeviceInfo& a, const IpDeviceInfo& b) {
        return a.vendor == b.vendor && a.product == b.product &&
               a.hardwareVersion == b.hardwareVersion && a.firmwareVersion == b.firmwareVersion &&
               a.serialNumber == b.serialNumber && a.busy == b.busy && a.laneNum == b.laneNum;
    }
};

// Any device-info record. Records of different kinds are never equal.
using TavikDeviceInfo = std::variant<SecondaryEtDeviceInfo, ServerDeviceInfo, IpDeviceInfo>;
// The records that carry an endpoint and a lane number: what devices are built from.
using TavikIpDeviceInfo = std::variant<SecondaryEtDeviceInfo, IpDeviceInfo>;
using DeviceInfoList = std::vector<TavikDeviceInfo>;

[[nodiscard]] TavikDeviceType deviceTypeOf(const TavikDeviceInfo& info);
[[nodiscard]] QString nameOf(const TavikDeviceInfo& info);
[[nodiscard]] std::optional<TavikIpDeviceInfo> asIpDeviceInfo(const TavikDeviceInfo& info);
[[nodiscard]] TavikDeviceInfo toDeviceInfo(const TavikIpDeviceInfo& info);
[[nodiscard]] Endpoint endpointOf(const TavikIpDeviceInfo& info);
[[nodiscard]] int laneNumberOf(const TavikIpDeviceInfo& info);

// The JSON object of a record, ending with its "type" member.
[[nodiscard]] nlohmann::ordered_json deviceInfoToJson(const TavikDeviceInfo& info);
// Reads the record of the kind named by "type"; fails as a whole on any bad member.
[[nodiscard]] TavikDeviceInfo deviceInfoFromJson(const nlohmann::json& json);
[[nodiscard]] TavikDeviceInfo deviceInfoFromJson(const nlohmann::ordered_json& json);

// The text stored under "lastDevice" and its reverse (FormatError on text that is not JSON).
[[nodiscard]] QString deviceInfoToJsonText(const TavikDeviceInfo& info);
[[nodiscard]] TavikDeviceInfo deviceInfoFromJsonText(const QString& text);

}  // namespace tavik
