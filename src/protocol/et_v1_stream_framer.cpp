#include "protocol/et_v1_stream_framer.h"

#include "core/logging.h"
#include "protocol/et_v1_packet.h"

namespace tavik {

std::vector<DeviceDataPacketPtr> EtV1StreamFramer::addBytes(QByteArrayView bytes) {
    std::vector<DeviceDataPacketPtr> out;
    if (m_error) {
        return out;
    }
    m_buffer.append(bytes);

    // Packets are read at an advancing offset and the consumed bytes removed
    // once, so a large chunk costs the same per byte as a small one.
    qsizetype offset = 0;
    while (m_buffer.size() - offset >= EtV1TcpHeader::kSize) {
        const QByteArrayView rest(m_buffer.constData() + offset, m_buffer.size() - offset);
        const auto typeByte = static_cast<quint8>(rest[2]);
        if (!ipPacketTypeFromWire(typeByte)) {
            m_error = QStringLiteral("Wrong packet type 0x%1 in the stream")
                          .arg(typeByte, 2, 16, QLatin1Char('0'));
            qCWarning(lcProtocol).noquote()
                << *m_error + ", dropping " + QString::number(rest.size()) + " pending bytes";
            m_buffer.clear();
            return out;
        }
        const EtV1TcpHeader header = EtV1TcpHeader::parse(rest);
        const qsizetype total = EtV1TcpHeader::kSize + header.length;
        if (rest.size() < total) {
            break;
        }
        out.push_back(std::make_shared<IPDeviceDataPacket>(
            header, QByteArray(rest.data() + EtV1TcpHeader::kSize, header.length)));
        offset += total;
    }
    if (offset > 0) {
        m_buffer.remove(0, offset);
    }
    return out;
}

void EtV1StreamFramer::reset() {
    m_buffer.clear();
    m_error.reset();
}

}  // namespace tavik
