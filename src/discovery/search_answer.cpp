/*
 * Turns the JSON datagrams that targets send in reply to the search request into checked records
 * and log text. Decoding yields nothing when a required member is missing or malformed, so the
 * later steps work on complete answers. Acceptance is a separate step because it also needs the
 * sender address, which comes from the datagram and not from the payload. Building the list record
 * has one more condition of its own, the serial length. Nothing is remembered between calls.
 */
#include "discovery/search_answer.h"

#include <nlohmann/json.hpp>

#include "core/failures.h"
#include "core/json_input.h"

namespace tavik {

namespace {

// The CRLF pairs are part of the request. The array is built during static initialization, so
// searchRequest() must not be called from another file's static initializer.
const QByteArray kRequest =
    QByteArrayLiteral("TAVIK-SEARCH\r\nUUID:AA29040D-C431-7E92-AA27-5299A09F7A2C\r\n");

// A JSON number truncated to an integer; empty for other types and values outside T.
template <JsonInteger T = int>
std::optional<int> numberMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    return jsonIntegerValue<T>(*it, JsonFraction::truncate);
}

std::optional<QString> stringMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    // The type test comes first because get() throws when the member is a number or null.
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Pieces of two characters from the start; an odd last character is a piece of its own.
std::optional<QList<int>> parseSerial(const QString& text) {
    // "0A1B2" gives 10, 27 and 2. Empty text gives an empty list, not a failure;
    // deviceInfoFromAnswer() later turns such a short serial down.
    QList<int> bytes;
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const QString piece = text.mid(i, 2);
        for (const QChar c : piece) {
            // Needed because toInt() in base 16 also takes a sign, as in "+5".
            if (!isHexDigit(c)) {
                return std::nullopt;
            }
        }
        bytes.append(piece.toInt(nullptr, 16));
    }
    return bytes;
}

// Accepts one to three ASCII digits, so the later toInt() cannot overflow or meet a sign or space.
// 999 passes here and fails the range test in parseDottedIpv4().
bool isDecimal(const QString& part) {
    if (part.isEmpty() || part.size() > 3) {
        return false;
    }
    for (const QChar c : part) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

std::optional<QHostAddress> parseDottedIpv4(const QString& text) {
    // split() keeps empty parts, so "1..2.3" also has four and is turned down by isDecimal().
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const QString& part : parts) {
        if (!isDecimal(part)) {
            return std::nullopt;
        }
        const int byte = part.toInt();
        if (byte > 255) {
            return std::nullopt;
        }
        // The first part ends up in the highest byte: 192, 168, 1 and 20 give 0xC0A80114.
        value = (value << 8) | static_cast<quint32>(byte);
    }
    return QHostAddress(value);
}

// Writes an IPv4-mapped IPv6 address in plain dotted form.
QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// A plain == treats an IPv4 address and its IPv4-mapped IPv6 form as different, which would reject
// a target whose sender address arrives mapped.
bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// The sender address follows the heading directly. The first port is the one the datagram came
// from, the second the TCP port given in the answer; busy is the raw number.
QString answerLogBlock(const QString& heading, const SearchAnswer& answer,
                       const QHostAddress& sender, quint16 senderPort) {
    return heading + addressText(sender) + QStringLiteral("\nport ") + QString::number(senderPort) +
           QStringLiteral("\nproduct ") + hex4(answer.product) + QStringLiteral("\nhw ") +
           hex4(answer.hardware) + QStringLiteral("\nfw ") + hex4(answer.firmware) +
           QStringLiteral("\nserial ") + serialText(answer.serialBytes) + QStringLiteral("\nip ") +
           addressText(answer.address) + QStringLiteral("\nport ") +
           QString::number(answer.tcpPort) + QStringLiteral("\nclient ") +
           addressText(answer.clientAddress) + QStringLiteral("\nbusy ") +
           QString::number(answer.busy) + QStringLiteral("\ndeviceMode null\n");
}

}  // namespace

QByteArray searchRequest() {
    return kRequest;
}

std::optional<SearchAnswer> decodeSearchAnswer(const QByteArray& datagram) {
    // Each byte is one character; the JSON parser wants UTF-8.
    const std::string text = QString::fromLatin1(datagram).toStdString();
    nlohmann::json json;
    try {
        json = parseJsonInput(text, "search answer");
    } catch (const FormatError&) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        return std::nullopt;
    }
    // The members are read first and tested together below. ProtMj and ProtMn are required but not
    // kept in the result.
    const auto serial = stringMember(json, "Serial");
    const auto vendor = numberMember(json, "VID");
    const auto product = numberMember(json, "PID");
    const auto hardware = numberMember(json, "HW");
    const auto firmware = numberMember(json, "FW");
    const auto protMajor = numberMember(json, "ProtMj");
    const auto protMinor = numberMember(json, "ProtMn");
    const auto lane = numberMember(json, "Lane");
    const auto ip = stringMember(json, "Ip");
    // The quint16 range makes a port outside 0 to 65535 count as missing, so 70000 drops the whole
    // answer.
    const auto tcpPort = numberMember<quint16>(json, "TcpPort");
    const auto udpPort = numberMember<quint16>(json, "UdpPort");
    if (!serial || !vendor || !product || !hardware || !firmware || !protMajor || !protMinor ||
        !lane || !ip || !tcpPort || !udpPort) {
        return std::nullopt;
    }
    // Busy is optional and counts as 0 when absent, but one that is present and not a usable
    // number drops the answer.
    std::optional<int> busy = 0;
    if (json.contains("Busy")) {
        busy = numberMember(json, "Busy");
        if (!busy) {
            return std::nullopt;
        }
    }
    auto serialBytes = parseSerial(*serial);
    const auto address = parseDottedIpv4(*ip);
    if (!serialBytes || !address) {
        return std::nullopt;
    }
    SearchAnswer answer;
    answer.vendor = *vendor;
    answer.product = *product;
    answer.hardware = *hardware;
    answer.firmware = *firmware;
    answer.serialBytes = std::move(*serialBytes);
    answer.address = *address;
    answer.tcpPort = *tcpPort;
    answer.clientAddress = *address;
    answer.busy = *busy;
    answer.lane = *lane;
    answer.udpPort = *udpPort;
    return answer;
}

// Returns at the first failed check, so a foreign vendor is reported as such even if its address
// does not match either. An empty result means accepted.
std::optional<SearchRejection> checkSearchAnswer(const SearchAnswer& answer,
                                                 const QHostAddress& sender, quint16 senderPort,
                                                 const QList<int>& supportedProducts) {
    using Reason = SearchRejection::Reason;
    if (answer.vendor != kSearchVendorId) {
        return SearchRejection{Reason::vendor, QStringLiteral("unexpected datagram vendor id ") +
                                                   QString::number(answer.vendor) +
                                                   QStringLiteral("from host ") +
                                                   addressText(sender) + QStringLiteral("port ") +
                                                   QString::number(senderPort)};
    }
    // The Ip inside the answer must be the address the datagram came from.
    if (!sameAddress(answer.address, sender)) {
        return SearchRejection{
            Reason::unexpectedHost,
            answerLogBlock(QStringLiteral("received answer from unexpected host "), answer, sender,
                           senderPort)};
    }
    if (!supportedProducts.contains(answer.product)) {
        return SearchRejection{Reason::unsupportedProduct,
                               answerLogBlock(QStringLiteral("unsupported TAVIK device:\nhost "),
                                              answer, sender, senderPort)};
    }
    return std::nullopt;
}

QString hex4(int value) {
    // Pads short values and does not cut long ones: 6 gives "0006", 0x12345 gives "12345".
    return QString::number(value, 16).toUpper().rightJustified(4, u'0');
}

QString serialText(const QList<int>& serialBytes) {
    QString text;
    // Also stops at the end of a shorter list, so log blocks can show an incomplete serial: bytes
    // 10 and 27 give "0A1B".
    for (qsizetype i = 0; i < serialBytes.size() && i < kSerialBytesUsed; ++i) {
        text += QString::number(serialBytes[i], 16).toUpper().rightJustified(2, u'0');
    }
    return text;
}

std::optional<IpDeviceInfo> deviceInfoFromAnswer(const SearchAnswer& answer) {
    // A longer serial is accepted and cut to its first eight bytes by serialText().
    if (answer.serialBytes.size() < kSerialBytesUsed) {
        return std::nullopt;
    }
    IpDeviceInfo info;
    info.vendor = answer.vendor;
    info.product = answer.product;
    info.hardwareVersion = answer.hardware;
    info.firmwareVersion = answer.firmware;
    info.serialNumber = serialText(answer.serialBytes);
    info.host = answer.address;
    info.clientIpAddr = answer.address;
    info.port = answer.tcpPort;
    info.udpPort = answer.udpPort;
    info.laneNum = answer.lane;
    // Only 1 counts as busy; 0, 2 or a negative number give false.
    info.busy = answer.busy == 1;
    // Firmware 7 of kProductEt can blink, firmware 6 cannot.
    info.canBlink = answer.product == kProductEt && answer.firmware > 6;
    info.connected = false;
    return info;
}

QString entryLogBlock(const QString& heading, const IpDeviceInfo& info) {
    // Keeps an unknown state apart from false by writing null.
    const auto optionalText = [](const std::optional<bool>& v) {
        return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    };
    return heading + addressText(info.host) + QStringLiteral("\nport  ") +
           QString::number(info.port) + QStringLiteral("\nproduct ") + hex4(info.product) +
           QStringLiteral("\nhw ") + hex4(info.hardwareVersion) + QStringLiteral("\nfw ") +
           hex4(info.firmwareVersion) + QStringLiteral("\nserial ") + info.serialNumber +
           QStringLiteral("\nport ") + QString::number(info.port) + QStringLiteral("\nclient ") +
           addressText(info.clientIpAddr) + QStringLiteral("\nbusy ") + optionalText(info.busy) +
           QStringLiteral("\nwifiMode ") +
           (info.wifiMode ? QString::number(*info.wifiMode) : QStringLiteral("??")) +
           QStringLiteral("\n");
}

}  // namespace tavik
