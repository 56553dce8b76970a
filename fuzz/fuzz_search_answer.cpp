// Search answers come from anyone on the local network: decoding, the acceptance
// checks and the record built from an accepted answer must cope with any bytes.
#include <QByteArray>
#include <QHostAddress>
#include <cstddef>
#include <cstdint>

#include "discovery/search_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto answer = tavik::decodeSearchAnswer(datagram);
    if (!answer) {
        return 0;
    }
    const QHostAddress sender(QStringLiteral("10.0.0.2"));
    (void)tavik::checkSearchAnswer(*answer, sender, 5002, {tavik::kProductEt});
    (void)tavik::checkSearchAnswer(*answer, answer->address, 5002, {tavik::kProductEt});
    if (const auto info = tavik::deviceInfoFromAnswer(*answer)) {
        (void)tavik::entryLogBlock(QStringLiteral("discovered host "), *info);
        (void)info->name();
    }
    return 0;
}
