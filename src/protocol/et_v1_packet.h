#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <variant>

#include "core/failures.h"
#include "protocol/ip_packet_type.h"
#include "transport/device_data_packet.h"

namespace tavik {

// Internal signal of the binary parsers: fewer bytes than the structure needs.
class NotEnoughData : public Failure {
public:
    NotEnoughData() : Failure("NotEnoughData") {}
};

// Header of a packet received over TCP, 8 bytes, little-endian:
// id (2), type (1), result (1), requestType (1), code (1), length (2).
struct EtV1TcpHeader {
    static constexpr qsizetype kSize = 8;

    quint16 id = 0;
    IpPacketType type = IpPacketType::cmd;
    quint8 result = 0;
    quint8 requestType = 0;
    quint8 code = 0;
    quint16 length = 0;

    // Fails with NotEnoughData below 8 bytes and "Wrong packet type" for an unknown type byte.
    [[nodiscard]] static EtV1TcpHeader parse(QByteArrayView bytes);
    [[nodiscard]] QByteArray serialize() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const EtV1TcpHeader&, const EtV1TcpHeader&) = default;
};

// Header of a datagram, 10 bytes, little-endian: id (4), type (1),
// requestType (1), code (1), result (1), length (2). The order of the three
// single bytes differs from the TCP header; both orders are the targets'.
struct EtV1DatagramHeader {
    static constexpr qsizetype kSize = 10;

    quint32 id = 0;
    IpPacketType type = IpPacketType::cmd;
    quint8 requestType = 0;
    quint8 code = 0;
    quint8 result = 0;
    quint16 length = 0;

    // Fails with NotEnoughData below 10 bytes and "Wrong packet type" for an unknown type byte.
    [[nodiscard]] static EtV1DatagramHeader parse(QByteArrayView bytes);
    [[nodiscard]] QByteArray serialize() const;
    [[nodiscard]] QString toString() const;

    friend bool operator==(const EtV1DatagramHeader&, const EtV1DatagramHeader&) = default;
};

using EtV1Header = std::variant<EtV1TcpHeader, EtV1DatagramHeader>;

// One received binary packet: its header and exactly `length` payload bytes.
// Short payloads (shots, answers) are kept inside the packet, so a packet
// costs one allocation; a framer cutting thousands of them from one large
// chunk stays as cheap per byte as with small chunks.
class IPDeviceDataPacket final : public DeviceDataPacket {
public:
    static constexpr qsizetype kInlinePayload = 24;

    IPDeviceDataPacket(EtV1Header header, QByteArrayView payload);

    [[nodiscard]] const EtV1Header& header() const { return m_header; }
    // Valid as long as the packet lives; copy it to keep it longer.
    [[nodiscard]] QByteArrayView payload() const;
    [[nodiscard]] bool isTcp() const { return std::holds_alternative<EtV1TcpHeader>(m_header); }

    [[nodiscard]] IpPacketType type() const;
    [[nodiscard]] quint8 result() const;
    [[nodiscard]] quint8 requestType() const;
    [[nodiscard]] quint8 code() const;
    [[nodiscard]] quint16 length() const;

    // The header as it was received (8 or 10 bytes).
    [[nodiscard]] QByteArray headerBytes() const;
    [[nodiscard]] QString toString() const override;

    friend bool operator==(const IPDeviceDataPacket& a, const IPDeviceDataPacket& b) {
        return a.m_header == b.m_header && a.payload() == b.payload();
    }

private:
    EtV1Header m_header;
    qsizetype m_size = 0;
    std::array<char, kInlinePayload> m_inline{};
    QByteArray m_large;  // payloads longer than kInlinePayload
};

}  // namespace tavik
