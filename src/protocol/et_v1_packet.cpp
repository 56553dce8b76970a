/*
 * Converts the two binary headers between wire bytes and structs, and keeps a received packet as
 * one of these headers plus its own copy of the payload. For each header, parse and serialize use
 * the same offsets, so a change to one needs the matching change in the other. Neither parse
 * compares the declared length with the bytes at hand; that is left to whoever builds the packet.
 */
#include "protocol/et_v1_packet.h"

#include <QtEndian>
#include <algorithm>

namespace tavik {

namespace {

const uchar* bytesOf(QByteArrayView bytes) {
    return reinterpret_cast<const uchar*>(bytes.data());
}

QString payloadText(QByteArrayView payload) {
    constexpr qsizetype kShown = 64;
    // The view's first() must not be asked for more bytes than there are, hence the minimum. A
    // payload of 100 bytes shows 64 and the ellipsis; one of exactly 64 shows no ellipsis.
    QString text = QString::fromLatin1(
        payload.first(std::min(kShown, payload.size())).toByteArray().toHex(' '));
    if (payload.size() > kShown) {
        text += QStringLiteral(" …");
    }
    return text;
}

}  // namespace

EtV1TcpHeader EtV1TcpHeader::parse(QByteArrayView bytes) {
    // Only a lower bound: the view may run on into the payload, and the extra bytes are not looked
    // at.
    if (bytes.size() < kSize) {
        throw NotEnoughData();
    }
    const uchar* p = bytesOf(bytes);
    EtV1TcpHeader header;
    header.id = qFromLittleEndian<quint16>(p);
    header.type = ipPacketTypeFromByte(p[2]);
    header.result = p[3];
    header.requestType = p[4];
    header.code = p[5];
    // The low byte comes first: 2C 01 is 0x012C, a length of 300.
    header.length = qFromLittleEndian<quint16>(p + 6);
    return header;
}

QByteArray EtV1TcpHeader::serialize() const {
    QByteArray bytes(kSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint16>(id, p);
    p[2] = wireCode(type);
    p[3] = result;
    p[4] = requestType;
    p[5] = code;
    qToLittleEndian<quint16>(length, p + 6);
    return bytes;
}

// The free toString for the type is called with its namespace below, because this member's name
// hides it.
QString EtV1TcpHeader::toString() const {
    return QStringLiteral(
               "EtV1TcpHeader(id: %1, type: %2, result: %3, requestType: %4, code: %5, "
               "length: %6)")
        .arg(id)
        .arg(tavik::toString(type))
        .arg(result)
        .arg(requestType)
        .arg(code)
        .arg(length);
}

EtV1DatagramHeader EtV1DatagramHeader::parse(QByteArrayView bytes) {
    if (bytes.size() < kSize) {
        throw NotEnoughData();
    }
    const uchar* p = bytesOf(bytes);
    EtV1DatagramHeader header;
    // The id takes four bytes here against two in the TCP header, so the type sits at offset 4
    // instead of 2.
    header.id = qFromLittleEndian<quint32>(p);
    header.type = ipPacketTypeFromByte(p[4]);
    header.requestType = p[5];
    header.code = p[6];
    header.result = p[7];
    header.length = qFromLittleEndian<quint16>(p + 8);
    return header;
}

QByteArray EtV1DatagramHeader::serialize() const {
    QByteArray bytes(kSize, '\0');
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(id, p);
    p[4] = wireCode(type);
    p[5] = requestType;
    p[6] = code;
    p[7] = result;
    qToLittleEndian<quint16>(length, p + 8);
    return bytes;
}

QString EtV1DatagramHeader::toString() const {
    return QStringLiteral(
               "EtV1DatagramHeader(id: %1, type: %2, requestType: %3, code: %4, "
               "result: %5, length: %6)")
        .arg(id)
        .arg(tavik::toString(type))
        .arg(requestType)
        .arg(code)
        .arg(result)
        .arg(length);
}

// The size comes from the payload, not from header.length, and the two are not compared: the
// caller must pass exactly the declared bytes, or length() and payload() will disagree.
IPDeviceDataPacket::IPDeviceDataPacket(EtV1Header header, QByteArrayView payload)
    : m_header(header), m_size(payload.size()) {
    // 24 bytes still fit inside the packet; 25 go to m_large. payload() repeats this test to find
    // the bytes, so both conditions must stay the same.
    if (m_size <= kInlinePayload) {
        std::copy(payload.begin(), payload.end(), m_inline.begin());
    } else {
        m_large = payload.toByteArray();
    }
}

QByteArrayView IPDeviceDataPacket::payload() const {
    return m_size <= kInlinePayload ? QByteArrayView(m_inline.data(), m_size)
                                    : QByteArrayView(m_large);
}

// The generic lambda is compiled for both header types, here and in the accessors below, so each
// field read this way needs the same name in both structs.
IpPacketType IPDeviceDataPacket::type() const {
    return std::visit([](const auto& h) { return h.type; }, m_header);
}

quint8 IPDeviceDataPacket::result() const {
    return std::visit([](const auto& h) { return h.result; }, m_header);
}

quint8 IPDeviceDataPacket::requestType() const {
    return std::visit([](const auto& h) { return h.requestType; }, m_header);
}

quint8 IPDeviceDataPacket::code() const {
    return std::visit([](const auto& h) { return h.code; }, m_header);
}

quint16 IPDeviceDataPacket::length() const {
    return std::visit([](const auto& h) { return h.length; }, m_header);
}

// Rebuilt from the parsed fields, which between them cover each byte of either layout, so the raw
// header is not stored.
QByteArray IPDeviceDataPacket::headerBytes() const {
    return std::visit([](const auto& h) { return h.serialize(); }, m_header);
}

QString IPDeviceDataPacket::toString() const {
    const QString header = std::visit([](const auto& h) { return h.toString(); }, m_header);
    // Both texts go in with a single arg call, so a percent sign in the first can't be taken for a
    // placeholder.
    return QStringLiteral("IPDeviceDataPacket(%1, payload: [%2])")
        .arg(header, payloadText(payload()));
}

}  // namespace tavik
