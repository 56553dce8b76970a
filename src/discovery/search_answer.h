#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <optional>

#include "discovery/device_info.h"

namespace tavik {

inline constexpr int kSearchVendorId = 0x1224;
inline constexpr quint16 kSearchPort = 5002;
inline constexpr int kSerialBytesUsed = 8;

// The request every search pass broadcasts, as its ASCII bytes.
[[nodiscard]] QByteArray searchRequest();

// One target's answer to the search request.
struct SearchAnswer {
    int vendor = 0;
    int product = 0;
    int hardware = 0;
    int firmware = 0;
    QList<int> serialBytes;
    QHostAddress address;
    int tcpPort = 0;
    QHostAddress clientAddress;
    int busy = 0;
    int lane = 0;
    int udpPort = 0;

    friend bool operator==(const SearchAnswer&, const SearchAnswer&) = default;
};

// Decodes one datagram (each byte one character). Empty for anything that is not
// a JSON object with every required member of the right type, a hexadecimal
// "Serial" and an "Ip" of four decimal bytes.
[[nodiscard]] std::optional<SearchAnswer> decodeSearchAnswer(const QByteArray& datagram);

// Why an answer is not accepted, with the log text that says so.
struct SearchRejection {
    enum class Reason { vendor, unexpectedHost, unsupportedProduct };
    Reason reason;
    QString logText;
};

// The acceptance checks in order: vendor, sender address, supported product.
[[nodiscard]] std::optional<SearchRejection> checkSearchAnswer(const SearchAnswer& answer,
                                                               const QHostAddress& sender,
                                                               quint16 senderPort,
                                                               const QList<int>& supportedProducts);

// Upper-case hexadecimal, at least four digits.
[[nodiscard]] QString hex4(int value);
// The first eight serial bytes as two upper-case hexadecimal digits each.
[[nodiscard]] QString serialText(const QList<int>& serialBytes);

// The record the search list holds for an accepted answer; empty when the answer
// carries fewer than eight serial bytes.
[[nodiscard]] std::optional<IpDeviceInfo> deviceInfoFromAnswer(const SearchAnswer& answer);

// The block logged when a target enters or leaves the search list.
[[nodiscard]] QString entryLogBlock(const QString& heading, const IpDeviceInfo& info);

}  // namespace tavik
