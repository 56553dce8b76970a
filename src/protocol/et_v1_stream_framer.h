#pragma once

#include <QByteArray>

#include "transport/message_framer.h"

namespace tavik {

// Cuts the TCP byte stream of a target into binary packets: an 8-byte header
// followed by `length` payload bytes, back to back. The stream has no start
// marker, so a header with an unknown type byte means the stream is out of
// step: the framer drops every pending and later byte, reports the stream
// error, and the transport closes the connection; a new connection starts
// aligned again. Pending bytes never exceed one packet (at most 8 + 65535).
class EtV1StreamFramer final : public MessageFramer {
public:
    [[nodiscard]] std::vector<DeviceDataPacketPtr> addBytes(QByteArrayView bytes) override;
    void reset() override;
    [[nodiscard]] std::optional<QString> streamError() const override { return m_error; }
    // Every header may declare up to 65535 payload bytes legitimately (answers
    // carry what the request asked for, data packets have no upper size), so a
    // wrong length is recognised by the packet staying incomplete.
    [[nodiscard]] std::optional<quint64> incompleteMessage() const override;

    [[nodiscard]] qsizetype pendingBytes() const { return m_buffer.size(); }

private:
    // False, with the stream error set and the pending bytes dropped, for a
    // header whose type byte is unknown.
    bool checkType(QByteArrayView header, qsizetype pending);

    QByteArray m_buffer;
    std::optional<QString> m_error;
    // Packets completed since the last reset.
    quint64 m_completed = 0;
};

}  // namespace tavik
