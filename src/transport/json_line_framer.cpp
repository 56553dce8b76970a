/*
 * Cuts a byte stream into JSON messages at each 0x0D, however the bytes are split over calls.
 * addBytes joins new bytes to the unfinished line kept from earlier calls and passes each finished
 * line to decodeLine, which appends a packet or drops the line. An unfinished line that outgrows
 * the limit is discarded, and later calls skip input up to its delimiter.
 */
#include "transport/json_line_framer.h"

#include <cstring>

#include "core/failures.h"
#include "core/json_input.h"
#include "core/logging.h"

namespace tavik {

namespace {

// The result counts from the start of `bytes`, not from `from`.
qsizetype findDelimiter(QByteArrayView bytes, qsizetype from) {
    if (from >= bytes.size()) {
        return -1;
    }
    const void* hit = std::memchr(bytes.data() + from, JsonLineFramer::kDelimiter,
                                  static_cast<std::size_t>(bytes.size() - from));
    return hit ? static_cast<const char*>(hit) - bytes.data() : -1;
}

}  // namespace

std::vector<DeviceDataPacketPtr> JsonLineFramer::addBytes(QByteArrayView bytes) {
    std::vector<DeviceDataPacketPtr> out;
    if (m_skipping) {
        const qsizetype end = findDelimiter(bytes, 0);
        if (end < 0) {
            return out;
        }
        bytes = bytes.sliced(end + 1);
        m_skipping = false;
    }
    m_pending.append(bytes);

    qsizetype lineStart = 0;
    qsizetype scanFrom = m_scanned;
    for (qsizetype end = findDelimiter(m_pending, scanFrom); end >= 0;
         end = findDelimiter(m_pending, scanFrom)) {
        decodeLine(QByteArrayView(m_pending.constData() + lineStart, end - lineStart), out);
        lineStart = end + 1;
        scanFrom = lineStart;
    }
    // Removed only after the loop, because the offsets count from the old start. With `{}`, 0x0D,
    // `{"a"` pending, end is 2, lineStart 3, and the 4 bytes left become m_scanned.
    if (lineStart > 0) {
        m_pending.remove(0, lineStart);
    }
    m_scanned = m_pending.size();

    // Checked after finished lines are cut out, so a large chunk of many short lines passes.
    if (m_pending.size() > kMaxLineBytes) {
        qCWarning(lcTransport).noquote()
            << "Dropping a JSON line of more than" << kMaxLineBytes << "bytes without its end";
        m_pending.clear();
        m_scanned = 0;
        m_skipping = true;
    }
    return out;
}

void JsonLineFramer::reset() {
    m_pending.clear();
    m_scanned = 0;
    m_skipping = false;
}

void JsonLineFramer::decodeLine(QByteArrayView line, std::vector<DeviceDataPacketPtr>& out) {
    // An overlong line whose delimiter arrives together with its excess bytes never meets the
    // pending limit in addBytes.
    if (line.size() > kMaxLineBytes) {
        qCWarning(lcTransport).noquote()
            << "Dropping a JSON line of" << line.size() << "bytes, longer than" << kMaxLineBytes;
        return;
    }
    // The nesting is checked on the bytes, before a value exists: the log line
    // below and the controllers' trace lines dump the value, and dumping
    // recurses per level. nlohmann's parser rejects malformed UTF-8, so
    // decoding is strict.
    nlohmann::json object;
    try {
        object =
            parseJsonInput(std::string_view(line.data(), static_cast<std::size_t>(line.size())),
                           "A JSON line of " + std::to_string(line.size()) + " bytes");
    } catch (const FormatError& error) {
        qCWarning(lcTransport).noquote() << "Dropping it: " + error.text();
        return;
    }
    if (!object.is_object()) {
        qCWarning(lcTransport).noquote()
            << "Dropping a JSON line that is not an object:" << object.type_name();
        return;
    }
    out.push_back(std::make_shared<JsonDeviceDataPacket>(std::move(object)));
}

}  // namespace tavik
