/*
 * Builds the requests for a target as plain values and reads the challenge out of an answered one.
 * In the access-level exchange, a read request asks for 4 bytes, accessLevelChallenge turns the
 * answer into a number, and a write request carries the response computed from it.
 */
#include "protocol/device_request.h"

#include <QtEndian>

#include "core/failures.h"

namespace tavik {

QString DeviceRequest::toString() const {
    // Keeps a missing buffer, shown as null, apart from an empty one, which leaves the brackets
    // empty.
    const QString data = buffer ? QString::fromLatin1(buffer->toHex(' ')) : QStringLiteral("null");
    return QStringLiteral(
               "DeviceRequest(code: %1, value: %2, param: %3, answerLength: %4, "
               "buffer: [%5], result: %6, succeeded: %7)")
        .arg(code)
        .arg(value)
        .arg(param)
        .arg(answerLength)
        .arg(data)
        .arg(result)
        .arg(succeeded ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace {

// Leaves result at -1 and succeeded at false, the state of a request not yet answered.
DeviceRequest makeRequest(quint8 code, quint16 value, quint16 param, quint16 answerLength,
                          std::optional<QByteArray> buffer = std::nullopt) {
    DeviceRequest request;
    request.code = code;
    request.value = value;
    request.param = param;
    request.answerLength = answerLength;
    request.buffer = std::move(buffer);
    return request;
}

}  // namespace

DeviceRequest accessLevelReadRequest(AccessLevel level) {
    return makeRequest(kAccessLevelCode, static_cast<quint16>(level), 0, 4);
}

DeviceRequest accessLevelWriteRequest(quint32 response, AccessLevel level) {
    // Sized up front because the conversion writes straight into these bytes: 0x11223344 becomes
    // 44 33 22 11.
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(response, bytes.data());
    return makeRequest(kAccessLevelCode, static_cast<quint16>(level), 0, 0, bytes);
}

DeviceRequest request81() {
    return makeRequest(0x81, 0xFFFF, 0, 0);
}

DeviceRequest request80() {
    return makeRequest(0x80, 0, 0, 0);
}

DeviceRequest request84() {
    return makeRequest(0x84, 1, 2, 0);
}

DeviceRequest blinkBacklightRequest() {
    return makeRequest(0x5E, 0, 0, 0);
}

quint32 accessLevelChallenge(const DeviceRequest& answered) {
    // The order matters: the buffer must be known to exist before its size is read, and to hold 4
    // bytes before the conversion at the end reads them.
    if (answered.code != kAccessLevelCode) {
        throw ArgumentError(
            QStringLiteral("Argument is not a access level request: %1").arg(answered.code));
    }
    if (!answered.buffer) {
        throw ArgumentError(QStringLiteral("Request value buffer is null: Must not be null"));
    }
    if (answered.buffer->size() != 4) {
        throw ArgumentError(
            QStringLiteral("Request value buffer size: %1").arg(answered.buffer->size()));
    }
    return qFromLittleEndian<quint32>(answered.buffer->constData());
}

}  // namespace tavik
