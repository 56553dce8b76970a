// A target's answers to the program's requests, from arbitrary bytes: the
// controller initialises the target (access-level challenge and response, then
// requests 0x81, 0x80 and 0x84) or closes it, and every packet the target sends
// meanwhile goes through the TCP framer or the datagram decoder into the
// controller. Whatever the answers say, each request takes exactly one answer,
// the requests go out in their fixed order, the response is the one for the
// challenge received, and the only failure is the challenge's argument error.
//
// Input: one byte of options (bit 0: UDP, else TCP; bit 1: close, else
// initialise), then the TCP byte stream, or the datagrams each preceded by its
// two-byte big-endian length.
#include <QByteArray>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

#include "core/app_diagnostics.h"
#include "fuzz_support.h"
#include "protocol/et_v1_datagram_decoder.h"
#include "protocol/et_v1_stream_framer.h"
#include "protocol/et_v1_transport_controller.h"

using tavik::fuzz::require;

namespace {

// An answer without data: what the harness sends once the input has run out,
// so that no request is left waiting for its time-out.
const QByteArray kEmptyAnswer = QByteArray::fromHex("00000000808000000000");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool udp = (data[0] & 1) != 0;
    const bool closing = (data[0] & 2) != 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data) + 1,
                               static_cast<qsizetype>(size) - 1);

    tavik::AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("fuzz"));
    const auto controller = udp ? tavik::EtV1TransportController::forUdp(&diagnostics)
                                : tavik::EtV1TransportController::forTcp(&diagnostics);
    const auto encode = udp ? &tavik::encodeUdpRequest : &tavik::encodeTcpRequest;
    std::vector<QByteArray> sent;
    const auto sending =
        controller->outgoingBytes().listen([&](const QByteArray& bytes) { sent.push_back(bytes); });
    std::vector<std::shared_ptr<const tavik::IPDeviceDataPacket>> answers;
    const auto answering = controller->answers().listen([&](const tavik::DeviceDataPacketPtr& p) {
        answers.push_back(std::dynamic_pointer_cast<const tavik::IPDeviceDataPacket>(p));
    });
    const auto shots = controller->shots().listen([](const tavik::EtShot&) {});

    const auto outcome =
        tavik::fuzz::start(closing ? controller->close() : controller->initialize());
    std::optional<std::size_t> answersAtEnd;
    const auto deliver = [&](const tavik::DeviceDataPacketPtr& packet) {
        controller->handlePacket(packet);
        if (outcome->done && !answersAtEnd) {
            answersAtEnd = answers.size();
        }
    };

    if (udp) {
        for (const QByteArrayView datagram : tavik::fuzz::splitDatagrams(input)) {
            if (const auto packet = tavik::decodeEtV1Datagram(datagram)) {
                deliver(packet);
            }
        }
    } else {
        tavik::EtV1StreamFramer framer;
        for (const auto& packet : framer.addBytes(input)) {
            deliver(packet);
        }
    }
    // At most five requests can still be waiting.
    for (int i = 0; i < 5 && !outcome->done; ++i) {
        deliver(tavik::decodeEtV1Datagram(kEmptyAnswer));
    }
    require(outcome->done && answersAtEnd.has_value() && !answers.empty());

    std::vector<tavik::DeviceRequest> expected;
    if (closing) {
        expected = {tavik::request81()};
    } else {
        expected = {tavik::accessLevelReadRequest()};
        const auto& first = *answers.front();
        if (first.length() == 4) {
            const quint32 challenge = qFromLittleEndian<quint32>(first.payload().first(4).data());
            expected.push_back(tavik::accessLevelWriteRequest(
                tavik::accessLevelResponse(challenge, tavik::buildAccessLevelKey())));
            expected.insert(expected.end(),
                            {tavik::request81(), tavik::request80(), tavik::request84()});
        }
    }
    // Each request took exactly one answer, and one after the other.
    require(*answersAtEnd == expected.size());
    require(sent.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        require(sent[i] == encode(expected[i]));
    }
    if (outcome->succeeded()) {
        require(closing || expected.size() == 5);
    } else {
        require(!closing && expected.size() == 1);
        require(outcome->failedWith<tavik::ArgumentError>());
        require(outcome->failureText().has_value());
    }
    tavik::fuzz::flushDeferredDeletes();
    return 0;
}
