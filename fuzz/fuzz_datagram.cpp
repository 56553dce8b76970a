// One datagram from a target through the decoder and the controller's
// dispatch: a decoded packet is exactly the bytes it came from, and nothing
// the datagram says may crash or throw out of the handling.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/app_diagnostics.h"
#include "fuzz_support.h"
#include "protocol/et_v1_datagram_decoder.h"
#include "protocol/et_v1_transport_controller.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView datagram(reinterpret_cast<const char*>(data),
                                  static_cast<qsizetype>(size));
    const auto packet = tavik::decodeEtV1Datagram(datagram);
    if (!packet) {
        return 0;
    }
    require(!packet->isTcp());
    require(packet->payload().size() == packet->length());
    const QByteArray bytes = packet->headerBytes() + packet->payload().toByteArray();
    require(datagram.first(bytes.size()) == QByteArrayView(bytes));

    tavik::AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("fuzz"));
    tavik::EtV1TransportController controller(&tavik::encodeUdpRequest, 1000, &diagnostics);
    int shots = 0;
    const auto listening = controller.shots().listen([&](const tavik::EtShot&) { ++shots; });
    controller.handlePacket(packet);
    if (packet->type() == tavik::IpPacketType::data) {
        require(diagnostics.capturedBytes() == bytes);
        require(shots == (packet->code() == 2 && packet->length() >= 16 ? 1 : 0));
    } else {
        require(diagnostics.capturedBytes().isEmpty() && shots == 0);
    }
    return 0;
}
