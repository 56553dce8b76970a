/*
 * Converts device records to and from JSON and between the wide record variant and the narrower
 * one without lane servers. Reading parses the text, picks a reader by the "type" member and lets
 * MemberReader check each member, so bad input ends in an exception instead of a half-filled
 * record. Writing visits the variant, and each record adds its own "type" so that the reader can
 * find its way back. The readers are templates because nlohmann::json and ordered_json are
 * distinct types. Addresses travel as Base64 of their raw bytes.
 */
#include "discovery/device_info.h"

#include <QByteArray>
#include <cstring>

#include "core/failures.h"
#include "core/json_input.h"

namespace tavik {

namespace {

// Both lookups, by name and by product, walk this list; a type left out is found by neither.
constexpr TavikDeviceType kAllTypes[] = {TavikDeviceType::secondaryEt, TavikDeviceType::server,
                                         TavikDeviceType::vqw, TavikDeviceType::et};

QString quoted(const char* key) {
    return QStringLiteral("\"%1\"").arg(QLatin1String(key));
}

// Reads the members of one record; every failure names the record and the member.
template <typename Json>
class MemberReader {
public:
    MemberReader(const Json& json, const char* owner) : m_json(json), m_owner(owner) {}

    [[nodiscard]] const Json* find(const char* key) const {
        // A value that is not an object counts as having no members: required readers then fail,
        // optional ones report the member as absent.
        if (!m_json.is_object()) {
            return nullptr;
        }
        auto it = m_json.find(key);
        return it == m_json.end() ? nullptr : &*it;
    }

    [[noreturn]] void typeFailure(const char* key, const char* kind) const {
        // A server record without a name gives: ServerDeviceInfo.fromJson: "name" must be String.
        // As this never returns, callers may dereference the value right after their check.
        throw TypeError(
            QStringLiteral("%1.fromJson: %2 must be %3").arg(m_owner, quoted(key), kind));
    }

    [[nodiscard]] QString string(const char* key) const {
        const Json* value = find(key);
        // A missing member, a null and a value of another type all end in the same failure.
        if (!value || !value->is_string()) {
            typeFailure(key, "String");
        }
        return QString::fromStdString(value->template get<std::string>());
    }

    // A JSON integer (no fraction part allowed) in T's range.
    template <JsonInteger T = int>
    [[nodiscard]] T integer(const char* key) const {
        const Json* value = find(key);
        // The check is on how the number was parsed: 80 passes, while 80.0 is a floating-point
        // value and fails although it is whole.
        if (!value || !value->is_number_integer()) {
            typeFailure(key, "int");
        }
        return readJsonInteger<T>(*value, path(key));
    }

    // Any JSON number, truncated to an integer in T's range.
    template <JsonInteger T = int>
    [[nodiscard]] T number(const char* key) const {
        const Json* value = find(key);
        if (!value || !value->is_number()) {
            typeFailure(key, "num");
        }
        return readJsonInteger<T>(*value, path(key), JsonFraction::truncate);
    }

    // Missing and null both mean no value, but a value of a wrong type still fails. T sets only
    // the accepted range; the result is an int, which holds the whole quint16 range up to 65535.
    template <JsonInteger T = int>
    [[nodiscard]] std::optional<int> optionalNumber(const char* key) const {
        const Json* value = find(key);
        if (!value || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_number()) {
            typeFailure(key, "num?");
        }
        return readJsonInteger<T>(*value, path(key), JsonFraction::truncate);
    }

    [[nodiscard]] std::optional<double> optionalDouble(const char* key) const {
        const Json* value = find(key);
        if (!value || value->is_null()) {
            return std::nullopt;
        }
        if (!value->is_number()) {
            typeFailure(key, "num?");
        }
        // Integers are accepted too: 4 becomes 4.0.
        return value->template get<double>();
    }

    [[nodiscard]] std::optional<bool> optionalBool(const char* key) const {
        const Json* value = find(key);
        if (!value || value->is_null()) {
            return std::nullopt;
        }
        // Numbers are not converted: 0 or 1 fails here.
        if (!value->is_boolean()) {
            typeFailure(key, "bool?");
        }
        return value->template get<bool>();
    }

    [[nodiscard]] const Json& object(const char* key) const {
        const Json* value = find(key);
        if (!value || !value->is_object()) {
            typeFailure(key, "Map");
        }
        // Refers into the JSON given to the reader, so it is valid only as long as that JSON.
        return *value;
    }

private:
    // The member as range errors name it: IpDeviceInfo.fromJson: "port".
    [[nodiscard]] std::string path(const char* key) const {
        return QStringLiteral("%1.fromJson: %2").arg(m_owner, quoted(key)).toStdString();
    }

    // Borrowed, not copied: the JSON must outlive the reader.
    const Json& m_json;
    QString m_owner;
};

template <typename Json>
Endpoint readEndpoint(const Json& json) {
    const MemberReader<Json> reader(json, "Endpoint");
    const QString ip = reader.string("ip");
    // Stricter than the port of IpDeviceInfo, which is read with number: 8080.5 fails here and
    // becomes 8080 there.
    const int port = reader.template integer<quint16>("port");
    return Endpoint{decodeAddress(ip), port};
}

template <typename Json>
SecondaryEtDeviceInfo readSecondaryEt(const Json& json) {
    const MemberReader<Json> reader(json, "SecondaryEtDeviceInfo");
    SecondaryEtDeviceInfo info;
    // A failure inside the nested object names Endpoint as its owner, not this record.
    info.endpoint = readEndpoint(reader.object("endpoint"));
    info.lane = reader.number("lane");
    info.name = reader.string("name");
    return info;
}

template <typename Json>
ServerDeviceInfo readServer(const Json& json) {
    const MemberReader<Json> reader(json, "ServerDeviceInfo");
    ServerDeviceInfo info;
    info.name = reader.string("name");
    info.endpoint = readEndpoint(reader.object("endpoint"));
    return info;
}

template <typename Json>
IpDeviceInfo readIpDevice(const Json& json) {
    const MemberReader<Json> reader(json, "IpDeviceInfo");
    IpDeviceInfo info;
    info.vendor = reader.number("vendor");
    info.product = reader.number("product");
    info.hardwareVersion = reader.number("hardwareVersion");
    info.firmwareVersion = reader.number("firmwareVersion");
    info.serialNumber = reader.string("serialNumber");
    // busy and stub keep "not told" apart from false, whereas connected and canBlink below take a
    // missing or null member as false.
    info.busy = reader.optionalBool("busy");
    info.stub = reader.optionalBool("stub");
    info.connected = reader.optionalBool("connected").value_or(false);
    info.hardwareModel = reader.optionalNumber("hardwareModel");
    info.host = decodeAddress(reader.string("host"));
    info.port = reader.template number<quint16>("port");
    info.clientIpAddr = decodeAddress(reader.string("clientIpAddr"));
    info.rawVoltage = reader.optionalNumber("rawVoltage");
    info.usbPowered = reader.optionalBool("usbPowered");
    info.charge = reader.optionalNumber("charge");
    info.charging = reader.optionalBool("charging");
    info.voltage = reader.optionalDouble("voltage");
    info.wifiMode = reader.optionalNumber("wifiMode");
    info.laneNum = reader.optionalNumber("laneNum");
    info.udpPort = reader.template optionalNumber<quint16>("udpPort");
    info.canBlink = reader.optionalBool("canBlink").value_or(false);
    return info;
}

template <typename Json>
TavikDeviceInfo readDeviceInfo(const Json& json) {
    const MemberReader<Json> reader(json, "TavikDeviceInfo");
    // An unknown name already throws in deviceTypeFromName, before any other member is looked at.
    switch (deviceTypeFromName(reader.string("type"))) {
        case TavikDeviceType::secondaryEt:
            return readSecondaryEt(json);
        case TavikDeviceType::server:
            return readServer(json);
        case TavikDeviceType::vqw:
            // The name is valid, but there is no record to read for it; the failure differs from
            // that of an unknown name.
            throw NotImplementedFailure("");
        case TavikDeviceType::et:
            return readIpDevice(json);
    }
    // deviceTypeFromName returns only values handled above, so this merely closes the function for
    // the compiler.
    throw ArgumentError(QStringLiteral("TavikDeviceInfo.fromJson: unknown \"type\""));
}

template <typename T>
nlohmann::ordered_json optionalJson(const std::optional<T>& value) {
    // An absent value is written as null instead of being left out, so the key is still there; the
    // optional readers turn the null back into no value.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

QString deviceTypeName(TavikDeviceType type) {
    switch (type) {
        case TavikDeviceType::secondaryEt:
            return QStringLiteral("secondaryEt");
        case TavikDeviceType::server:
            return QStringLiteral("server");
        case TavikDeviceType::vqw:
            return QStringLiteral("vqw");
        case TavikDeviceType::et:
            return QStringLiteral("et");
    }
    return {};
}

QString deviceTypeText(TavikDeviceType type) {
    return QStringLiteral("TavikDeviceType.") + deviceTypeName(type);
}

TavikDeviceType deviceTypeFromName(const QString& name) {
    for (const auto type : kAllTypes) {
        // The comparison is exact and case-sensitive: "et" is found, "ET" throws.
        if (deviceTypeName(type) == name) {
            return type;
        }
    }
    throw ArgumentError(
        QStringLiteral("Invalid argument (name): No enum value with that name: \"%1\"").arg(name));
}

std::optional<int> productIdOf(TavikDeviceType type) {
    switch (type) {
        case TavikDeviceType::vqw:
            return kProductVqw;
        case TavikDeviceType::et:
            return kProductEt;
        // Lane servers and their lanes have no product number.
        case TavikDeviceType::secondaryEt:
        case TavikDeviceType::server:
            break;
    }
    return std::nullopt;
}

std::optional<TavikDeviceType> deviceTypeForProduct(int product) {
    for (const auto type : kAllTypes) {
        // An empty optional never equals an int, so the types without a product number match no
        // product, not even 0.
        if (productIdOf(type) == product) {
            return type;
        }
    }
    return std::nullopt;
}

QString encodeAddress(const QHostAddress& address) {
    QByteArray bytes;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    // toIPv4Address also succeeds for an IPv6 address that maps an IPv4 one; the protocol test
    // keeps such an address in its 16-byte form.
    if (isV4 && address.protocol() == QAbstractSocket::IPv4Protocol) {
        bytes.resize(4);
        bytes[0] = static_cast<char>((v4 >> 24) & 0xFF);
        bytes[1] = static_cast<char>((v4 >> 16) & 0xFF);
        bytes[2] = static_cast<char>((v4 >> 8) & 0xFF);
        bytes[3] = static_cast<char>(v4 & 0xFF);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        bytes = QByteArray(reinterpret_cast<const char*>(v6.c), 16);
    }
    return QString::fromLatin1(bytes.toBase64());
}

QHostAddress decodeAddress(const QString& text) {
    // Without the abort flag the decoder would skip stray characters and could return a wrong
    // address.
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 maps characters outside Latin-1 to '?', which the decoder rejects.
    if (!decoded) {
        throw FormatError(QStringLiteral("Invalid Base64 address: \"%1\"").arg(text));
    }
    const QByteArray& bytes = *decoded;
    if (bytes.size() == 4) {
        const auto b = [&bytes](int i) {
            // char may be signed: without the step through quint8, a byte such as C8 would widen
            // to FFFFFFC8 and spoil the higher bytes when combined.
            return static_cast<quint32>(static_cast<quint8>(bytes[i]));
        };
        // The reverse of encodeAddress: 7F 00 00 01 becomes 0x7F000001, which is 127.0.0.1.
        return QHostAddress((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
    }
    if (bytes.size() == 16) {
        Q_IPV6ADDR v6;
        std::memcpy(v6.c, bytes.constData(), 16);
        return QHostAddress(v6);
    }
    throw FormatError(
        QStringLiteral("Invalid address length %1 in \"%2\"").arg(bytes.size()).arg(text));
}

nlohmann::ordered_json Endpoint::toJson() const {
    // Carries no "type", since an endpoint is only a part of a record and is known by its key
    // there.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["ip"] = utf8(encodeAddress(address));
    json["port"] = port;
    return json;
}

Endpoint Endpoint::fromJson(const nlohmann::json& json) {
    return readEndpoint(json);
}
Endpoint Endpoint::fromJson(const nlohmann::ordered_json& json) {
    return readEndpoint(json);
}

nlohmann::ordered_json ServerDeviceInfo::toJson() const {
    // ordered_json keeps the order of insertion, so these assignments fix the order in the text;
    // reading goes by key and does not depend on it.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = utf8(name);
    json["endpoint"] = endpoint.toJson();
    json["type"] = utf8(deviceTypeName(deviceType()));
    return json;
}

nlohmann::ordered_json SecondaryEtDeviceInfo::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["endpoint"] = endpoint.toJson();
    json["lane"] = lane;
    json["name"] = utf8(name);
    json["type"] = utf8(deviceTypeName(deviceType()));
    return json;
}

TavikDeviceType IpDeviceInfo::deviceType() const {
    if (auto type = deviceTypeForProduct(product)) {
        return *type;
    }
    // A product number that belongs to no known type makes every caller that needs the type fail,
    // toJson included.
    throw NoElementError();
}

int IpDeviceInfo::laneNumber() const {
    // Lane 0 would be a value like any other; only a missing number fails.
    if (!laneNum) {
        throw NotImplementedFailure("");
    }
    return *laneNum;
}

nlohmann::ordered_json IpDeviceInfo::toJson() const {
    // Asked first, so that a record of unknown product throws before anything is built.
    const TavikDeviceType type = deviceType();
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["vendor"] = vendor;
    json["product"] = product;
    json["hardwareVersion"] = hardwareVersion;
    json["firmwareVersion"] = firmwareVersion;
    json["serialNumber"] = utf8(serialNumber);
    json["busy"] = optionalJson(busy);
    json["stub"] = optionalJson(stub);
    json["connected"] = connected;
    json["hardwareModel"] = optionalJson(hardwareModel);
    json["host"] = utf8(encodeAddress(host));
    json["port"] = port;
    json["clientIpAddr"] = utf8(encodeAddress(clientIpAddr));
    json["rawVoltage"] = optionalJson(rawVoltage);
    json["usbPowered"] = optionalJson(usbPowered);
    json["charge"] = optionalJson(charge);
    json["charging"] = optionalJson(charging);
    json["voltage"] = optionalJson(voltage);
    json["wifiMode"] = optionalJson(wifiMode);
    json["laneNum"] = optionalJson(laneNum);
    json["udpPort"] = optionalJson(udpPort);
    json["canBlink"] = canBlink;
    json["type"] = utf8(deviceTypeName(type));
    return json;
}

TavikDeviceType deviceTypeOf(const TavikDeviceInfo& info) {
    return std::visit([](const auto& record) { return record.deviceType(); }, info);
}

QString nameOf(const TavikDeviceInfo& info) {
    return std::visit(
        [](const auto& record) -> QString {
            // A searched target works its name out in a method, the others store it. The test must
            // be constexpr, because the branch not taken would not compile for the record at hand.
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, IpDeviceInfo>) {
                return record.name();
            } else {
                return record.name;
            }
        },
        info);
}

std::optional<TavikIpDeviceInfo> asIpDeviceInfo(const TavikDeviceInfo& info) {
    if (const auto* lane = std::get_if<SecondaryEtDeviceInfo>(&info)) {
        return TavikIpDeviceInfo{*lane};
    }
    if (const auto* target = std::get_if<IpDeviceInfo>(&info)) {
        return TavikIpDeviceInfo{*target};
    }
    // Only a lane server's record gets here; the narrower variant has no place for it.
    return std::nullopt;
}

TavikDeviceInfo toDeviceInfo(const TavikIpDeviceInfo& info) {
    // Cannot lose anything: each record of the narrower variant is also one of the wider.
    return std::visit([](const auto& record) { return TavikDeviceInfo{record}; }, info);
}

Endpoint endpointOf(const TavikIpDeviceInfo& info) {
    return std::visit(
        [](const auto& record) -> Endpoint {
            if constexpr (std::is_same_v<std::decay_t<decltype(record)>, IpDeviceInfo>) {
                return record.endpoint();
            } else {
                return record.endpoint;
            }
        },
        info);
}

int laneNumberOf(const TavikIpDeviceInfo& info) {
    // Throws NotImplementedFailure for a searched target that has no lane number.
    return std::visit([](const auto& record) { return record.laneNumber(); }, info);
}

nlohmann::ordered_json deviceInfoToJson(const TavikDeviceInfo& info) {
    return std::visit([](const auto& record) { return record.toJson(); }, info);
}

TavikDeviceInfo deviceInfoFromJson(const nlohmann::json& json) {
    return readDeviceInfo(json);
}
TavikDeviceInfo deviceInfoFromJson(const nlohmann::ordered_json& json) {
    return readDeviceInfo(json);
}

QString deviceInfoToJsonText(const TavikDeviceInfo& info) {
    // dump without arguments writes compact text on a single line.
    return QString::fromStdString(deviceInfoToJson(info).dump());
}

TavikDeviceInfo deviceInfoFromJsonText(const QString& text) {
    // Input can fail in turn at parsing, at its "type" and at a single member; callers must be
    // ready for an exception from each of these stages.
    return deviceInfoFromJson(
        parseJsonInput(text.toStdString(), "TavikDeviceInfo.fromJson: the text"));
}

}  // namespace tavik
