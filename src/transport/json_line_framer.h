#pragma once

#include <QByteArray>

#include "transport/message_framer.h"

namespace tavik {

// Frames the lane protocol: one JSON object per line, each line ended by a
// carriage return (0x0D) and encoded in strict UTF-8. A line that is not a
// JSON object, longer than kMaxLineBytes or nested deeper than kMaxJsonNesting
// levels, is dropped with a log line and framing carries on with the next line.
class JsonLineFramer final : public MessageFramer {
public:
    static constexpr char kDelimiter = 0x0D;
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    [[nodiscard]] std::vector<DeviceDataPacketPtr> addBytes(QByteArrayView bytes) override;
    void reset() override;

    [[nodiscard]] qsizetype pendingBytes() const { return m_pending.size(); }

private:
    static void decodeLine(QByteArrayView line, std::vector<DeviceDataPacketPtr>& out);

    QByteArray m_pending;
    // The first m_scanned pending bytes are known to hold no delimiter, so a
    // line arriving byte by byte is searched once, not once per byte.
    qsizetype m_scanned = 0;
    // Dropping the rest of an overlong line up to its delimiter.
    bool m_skipping = false;
};

}  // namespace tavik
