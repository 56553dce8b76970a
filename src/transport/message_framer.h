#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

#include "transport/device_data_packet.h"

namespace tavik {

// Cuts the byte stream of a TCP connection into complete messages.
class MessageFramer {
public:
    virtual ~MessageFramer() = default;

    // Appends the bytes to the pending ones and returns the messages completed
    // by them, in order. Bytes of an incomplete message stay pending. Malformed
    // input is dropped inside the framer; it never throws for received data.
    [[nodiscard]] virtual std::vector<DeviceDataPacketPtr> addBytes(QByteArrayView bytes) = 0;

    // Drops all pending bytes and any stream error.
    virtual void reset() = 0;

    // Set when the stream can no longer be cut into messages (it lost its
    // alignment); the framer then drops every byte until reset() and the
    // transport closes the connection. Empty while the stream is usable.
    [[nodiscard]] virtual std::optional<QString> streamError() const { return std::nullopt; }

    // The number, counted from the start of the stream, of a message whose
    // first bytes arrived but which is not complete yet; empty when no such
    // message is pending or the framer does not bound the wait for one. The
    // transport closes the connection when the same message stays incomplete
    // too long: its length was wrong and it would swallow the messages behind it.
    [[nodiscard]] virtual std::optional<quint64> incompleteMessage() const { return std::nullopt; }
};

}  // namespace tavik
