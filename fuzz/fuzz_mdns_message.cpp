// Multicast-DNS packets come from anyone on the local network: the parser must end
// on every input (compression pointers included), and what it accepts must encode
// and parse again.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "discovery/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto message = tavik::parseDnsMessage(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!message) {
        return 0;
    }
    const auto again = tavik::parseDnsMessage(tavik::encodeDnsMessage(*message));
    if (!again) {
        std::abort();
    }
    return 0;
}
