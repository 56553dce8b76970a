/*
 * Turns a device record into a device object wired to its transport and controller. createDevice
 * turns away searched records with an unknown product, then picks a builder by device type. A
 * builder narrows the record, makes a transport with the framer or decoder its protocol needs, and
 * moves that transport and a controller into the new device. The builders return through share,
 * which fixes how the object is later destroyed.
 */
#include "devices/create_device.h"

#include "core/failures.h"
#include "devices/et_tavik_device.h"
#include "devices/secondary_et_tavik_device.h"
#include "devices/server_tavik_device.h"
#include "protocol/et_v1_datagram_decoder.h"
#include "protocol/et_v1_stream_framer.h"
#include "transport/json_line_framer.h"
#include "transport/tcp_transport.h"
#include "transport/udp_transport.h"

namespace tavik {

namespace {

const char* const kUnsupported = "Unsupported device";

// Takes over a freshly made device. Call it once per object: a second call would start a separate
// owner count, and one group of owners could be left holding a deleted device.
template <typename Device>
TavikDevicePtr share(Device* device) {
    return TavikDevicePtr(device, [](TavikDevice* gone) { gone->deleteLater(); });
}

quint16 portOf(int port) {
    // The cast keeps the low 16 bits, so 70000 would become 4464; callers are expected to pass 0
    // to 65535.
    return static_cast<quint16>(port);
}

TavikDevicePtr createEtDevice(const TavikDeviceInfo& info,
                              TavikDeviceNetworkTransportType transportType,
                              AppDiagnostics* diagnostics) {
    const auto* searched = std::get_if<IpDeviceInfo>(&info);
    if (!searched) {
        throw NotImplementedFailure("EtTavikDevice can be created only with IpDeviceInfo");
    }
    if (searched->product != kProductEt) {
        throw NotImplementedFailure(kUnsupported);
    }
    if (transportType == TavikDeviceNetworkTransportType::udp) {
        if (!searched->udpPort) {
            throw ArgumentError(
                "EtTavikDevice can't be created with udp transport without valid udp port value");
        }
        // A datagram arrives whole, so UDP gets a decoder; the TCP path below reads a byte stream
        // without message borders and needs a framer.
        auto transport = std::make_unique<UdpTransport>(searched->host, portOf(*searched->udpPort),
                                                        std::make_unique<EtV1DatagramDecoder>());
        return share(new EtTavikDevice(*searched, std::move(transport),
                                       EtV1TransportController::forUdp(diagnostics), diagnostics));
    }
    auto transport = std::make_unique<TcpTransport>(searched->host, portOf(searched->port),
                                                    std::make_unique<EtV1StreamFramer>());
    return share(new EtTavikDevice(*searched, std::move(transport),
                                   EtV1TransportController::forTcp(diagnostics), diagnostics));
}

TavikDevicePtr createLaneDevice(const TavikDeviceInfo& info, AppDiagnostics* diagnostics) {
    const std::optional<TavikIpDeviceInfo> lane = asIpDeviceInfo(info);
    if (!lane) {
        throw ArgumentError("SecondaryEtTavikDevice can be created only from TavikIpDeviceInfo");
    }
    // A lane's endpoint is that of its server, as DeviceManager::onLookUpList keeps it, so the
    // lane number goes separately to the controller.
    const Endpoint endpoint = endpointOf(*lane);
    auto transport = std::make_unique<TcpTransport>(endpoint.address, portOf(endpoint.port),
                                                    std::make_unique<JsonLineFramer>());
    auto controller = std::make_unique<LaneTransportController>(laneNumberOf(*lane));
    return share(
        new SecondaryEtTavikDevice(info, std::move(transport), std::move(controller), diagnostics));
}

TavikDevicePtr createServerDevice(const TavikDeviceInfo& info, AppDiagnostics* diagnostics) {
    // std::get throws std::bad_variant_access for another kind of record, so this relies on
    // createDevice having chosen the builder by type.
    const auto& server = std::get<ServerDeviceInfo>(info);
    auto transport = std::make_unique<TcpTransport>(
        server.endpoint.address, portOf(server.endpoint.port), std::make_unique<JsonLineFramer>());
    return share(new ServerTavikDevice(server, std::move(transport),
                                       std::make_unique<SecondaryEtTransportController>(),
                                       diagnostics));
}

}  // namespace

TavikDevicePtr createDevice(const TavikDeviceInfo& info,
                            TavikDeviceNetworkTransportType transportType,
                            AppDiagnostics* diagnostics) {
    // A searched record whose product names no device type is no device we support.
    const auto* searched = std::get_if<IpDeviceInfo>(&info);
    if (searched && !deviceTypeForProduct(searched->product)) {
        throw NotImplementedFailure(kUnsupported);
    }
    switch (deviceTypeOf(info)) {
        case TavikDeviceType::et:
            return createEtDevice(info, transportType, diagnostics);
        case TavikDeviceType::vqw:
            throw NotImplementedFailure(kUnsupported);
        case TavikDeviceType::secondaryEt:
            return createLaneDevice(info, diagnostics);
        case TavikDeviceType::server:
            return createServerDevice(info, diagnostics);
    }
    // Reached only when the type matches no case, as each case above returns or throws.
    throw NotImplementedFailure(kUnsupported);
}

}  // namespace tavik
