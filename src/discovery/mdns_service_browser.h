#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/subscription.h"

namespace tavik {

// A multicast-DNS service instance as far as it is resolved.
struct MdnsServiceInfo {
    // The instance name, e.g. "Range Lane Server 1".
    std::optional<QString> name;
    // The service type, e.g. "_tavik-server._tcp".
    QString type;
    // The resolved host name, e.g. "laneserver1.local".
    std::optional<QString> host;
    std::optional<int> port;
    QList<QByteArray> txt;
    // IPv4 addresses of the host, in the order they were first announced.
    std::optional<QList<QHostAddress>> addresses;

    friend bool operator==(const MdnsServiceInfo&, const MdnsServiceInfo&) = default;
};

struct MdnsServiceEvent {
    enum class Kind { found, lost };
    Kind kind = Kind::found;
    MdnsServiceInfo service;
};

// One running browse for one service type.
class MdnsBrowseHandle {
public:
    virtual ~MdnsBrowseHandle() = default;
    [[nodiscard]] virtual QString serviceType() const = 0;
    // The listener runs for every instance found (already resolved) or lost.
    [[nodiscard]] virtual Subscription addListener(
        std::function<void(const MdnsServiceEvent&)> listener) = 0;
};

// Browses DNS-SD service types on the local network, resolving each instance to
// host, port and IPv4 addresses.
class MdnsServiceBrowser {
public:
    virtual ~MdnsServiceBrowser() = default;
    // Starts browsing `serviceType` (e.g. "_tavik-server._tcp") with automatic
    // resolution and IPv4 address look-up.
    [[nodiscard]] virtual QCoro::Task<std::shared_ptr<MdnsBrowseHandle>> startBrowse(
        QString serviceType) = 0;
    // Completes when browsing has stopped.
    [[nodiscard]] virtual QCoro::Task<void> stopBrowse(
        std::shared_ptr<MdnsBrowseHandle> handle) = 0;
};

}  // namespace tavik
