#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavik {

// One request to a target. Immutable; the answered request is a copy with
// result, succeeded and the answer data in buffer.
struct DeviceRequest {
    quint8 code = 0;
    quint16 value = 0;
    quint16 param = 0;
    // Answer data bytes asked for; 0 for a request that only delivers data or a command.
    quint16 answerLength = 0;
    // Before sending: data sent after the command block (only with answerLength 0).
    // After answering: the answer's data.
    std::optional<QByteArray> buffer;
    int result = -1;
    bool succeeded = false;

    [[nodiscard]] QString toString() const;

    friend bool operator==(const DeviceRequest&, const DeviceRequest&) = default;
};

// Access levels of the target; the level number is the value of both access-level requests.
enum class AccessLevel : quint16 { soft = 128 };

inline constexpr quint8 kAccessLevelCode = 0xB5;

[[nodiscard]] DeviceRequest accessLevelReadRequest(AccessLevel level = AccessLevel::soft);
// The response goes out as 4 bytes, little-endian.
[[nodiscard]] DeviceRequest accessLevelWriteRequest(quint32 response,
                                                    AccessLevel level = AccessLevel::soft);
[[nodiscard]] DeviceRequest request81();
[[nodiscard]] DeviceRequest request80();
[[nodiscard]] DeviceRequest request84();
[[nodiscard]] DeviceRequest blinkBacklightRequest();

// The 32-bit challenge an answered access-level read carries. Fails with
// ArgumentError for another request code, a missing buffer or a buffer that
// is not exactly 4 bytes.
[[nodiscard]] quint32 accessLevelChallenge(const DeviceRequest& answered);

}  // namespace tavik
