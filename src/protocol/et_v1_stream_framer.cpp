#include "protocol/et_v1_stream_framer.h"

#include "core/logging.h"
#include "protocol/et_v1_packet.h"

namespace tavik {

bool EtV1StreamFramer::checkType(QByteArrayView header, qsizetype pending) {
    const auto typeByte = static_cast<quint8>(header[2]);
    if (ipPacketTypeFromWire(typeByte)) {
        return true;
    }
    m_error = QStringLiteral("Wrong packet type 0x%1 in the stream")
                  .arg(typeByte, 2, 16, QLatin1Char('0'));
    qCWarning(lcProtocol).noquote()
        << *m_error + ", dropping " + QString::number(pending) + " pending bytes";
    m_buffer.clear();
    return false;
}

std::vector<DeviceDataPacketPtr> EtV1StreamFramer::addBytes(QByteArrayView bytes) {
    std::vector<DeviceDataPacketPtr> out;
    if (m_error) {
        return out;
    }

    // First complete the packet begun by earlier chunks, taking only the bytes it needs.
    if (!m_buffer.isEmpty()) {
        if (m_buffer.size() < EtV1TcpHeader::kSize) {
            const qsizetype take = std::min(EtV1TcpHeader::kSize - m_buffer.size(), bytes.size());
            m_buffer.append(bytes.first(take));
            bytes = bytes.sliced(take);
            if (m_buffer.size() < EtV1TcpHeader::kSize) {
                return out;
            }
        }
        if (!checkType(m_buffer, m_buffer.size() + bytes.size())) {
            return out;
        }
        const EtV1TcpHeader header = EtV1TcpHeader::parse(m_buffer);
        const qsizetype total = EtV1TcpHeader::kSize + header.length;
        const qsizetype take = std::min(total - m_buffer.size(), bytes.size());
        m_buffer.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_buffer.size() < total) {
            return out;
        }
        out.push_back(std::make_shared<IPDeviceDataPacket>(
            header, QByteArrayView(m_buffer).sliced(EtV1TcpHeader::kSize)));
        m_buffer.resize(0);
    }

    // Then read whole packets straight from the chunk, without copying it. They
    // are counted first and built in one block that they share (each packet
    // keeps the block alive), so a chunk of thousands of packets costs a few
    // allocations, not thousands: the cost per byte does not grow with the
    // chunk size.
    qsizetype count = 0;
    qsizetype end = 0;
    while (bytes.size() - end >= EtV1TcpHeader::kSize &&
           ipPacketTypeFromWire(static_cast<quint8>(bytes[end + 2]))) {
        const qsizetype total =
            EtV1TcpHeader::kSize + EtV1TcpHeader::parse(bytes.sliced(end)).length;
        if (bytes.size() - end < total) {
            break;
        }
        ++count;
        end += total;
    }
    if (count == 1) {
        const EtV1TcpHeader header = EtV1TcpHeader::parse(bytes);
        out.push_back(std::make_shared<IPDeviceDataPacket>(
            header, bytes.sliced(EtV1TcpHeader::kSize, header.length)));
    } else if (count > 1) {
        auto block = std::make_shared<std::vector<IPDeviceDataPacket>>();
        block->reserve(count);
        out.reserve(out.size() + count);
        for (qsizetype offset = 0; offset < end;) {
            const EtV1TcpHeader header = EtV1TcpHeader::parse(bytes.sliced(offset));
            block->emplace_back(header, bytes.sliced(offset + EtV1TcpHeader::kSize, header.length));
            out.emplace_back(block, &block->back());
            offset += EtV1TcpHeader::kSize + header.length;
        }
    }
    const qsizetype offset = end;
    if (bytes.size() - offset >= EtV1TcpHeader::kSize &&
        !checkType(bytes.sliced(offset), bytes.size() - offset)) {
        return out;
    }
    // What is left is less than one packet.
    m_buffer.append(bytes.sliced(offset));
    m_completed += out.size();
    return out;
}

std::optional<quint64> EtV1StreamFramer::incompleteMessage() const {
    if (m_error || m_buffer.isEmpty()) {
        return std::nullopt;
    }
    return m_completed;
}

void EtV1StreamFramer::reset() {
    m_buffer.clear();
    m_error.reset();
    m_completed = 0;
}

}  // namespace tavik
