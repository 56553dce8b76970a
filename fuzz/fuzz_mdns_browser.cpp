// Multicast-DNS datagrams from anyone on the local network, through the
// browser's receive path into the lane-server list: the browser reports only
// resolved instances (name, host, port and at least one IPv4 address), loses
// only what it found, and the list holds each server name once. When the last
// observer leaves, browsing stops and the list is empty again.
//
// Input: datagrams, each preceded by its two-byte big-endian length.
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "discovery/lane_server_discovery_source.h"
#include "discovery/mdns_browser.h"
#include "fuzz_support.h"

using tavik::fuzz::require;

namespace {

void checkList(const tavik::DeviceInfoList& list) {
    QSet<QString> names;
    for (const tavik::TavikDeviceInfo& info : list) {
        const auto* server = std::get_if<tavik::ServerDeviceInfo>(&info);
        require(server != nullptr);
        require(server->endpoint.address.protocol() == QAbstractSocket::IPv4Protocol);
        require(!names.contains(server->name));
        names.insert(server->name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    tavik::MdnsBrowserConfig config;
    // No sockets: queries are dropped here and datagrams come from the input.
    config.interfaces = [] { return QList<QNetworkInterface>{}; };
    config.sendOverride = [](const QByteArray&) {};
    tavik::MdnsBrowser browser(config);
    {
        tavik::LaneServerDiscoverySource source(browser, {tavik::kLaneServerServiceType});
        auto observing = source.deviceList().observe(&checkList);
        require(source.browseCount() == 1);

        // A second browse of the same type, to watch the browser's own reports.
        const auto started = tavik::fuzz::start(browser.startBrowse(tavik::kLaneServerServiceType));
        require(started->succeeded() && *started->value);
        QSet<QString> found;
        const auto listening =
            (*started->value)->addListener([&found](const tavik::MdnsServiceEvent& event) {
                const tavik::MdnsServiceInfo& service = event.service;
                require(service.name.has_value());
                if (event.kind == tavik::MdnsServiceEvent::Kind::found) {
                    require(service.host.has_value() && service.port.has_value());
                    require(service.addresses.has_value() && !service.addresses->isEmpty());
                    for (const QHostAddress& address : *service.addresses) {
                        require(address.protocol() == QAbstractSocket::IPv4Protocol);
                    }
                    found.insert(*service.name);
                } else {
                    require(found.contains(*service.name));
                }
            });

        for (const QByteArrayView datagram : tavik::fuzz::splitDatagrams(input)) {
            browser.processDatagram(datagram.toByteArray());
        }
        const auto stopping = tavik::fuzz::start(browser.stopBrowse(*started->value));
        require(stopping->succeeded());

        observing.cancel();
        require(source.browseCount() == 0 && source.deviceList().value().empty());
    }
    tavik::fuzz::flushDeferredDeletes();
    return 0;
}
