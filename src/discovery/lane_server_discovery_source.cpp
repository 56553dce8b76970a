/*
 * Turns multicast-DNS browse events into an observable list of servers. The first observer of the
 * list sets off start(), which opens one browse per service type, one after another, and the
 * departure of the last observer sets off stop(). Events from the running browses edit a table
 * keyed by service name, and publish() then replaces the observable's value with a copy of that
 * table. Since start() and stop() can each run while the other is suspended, both raise a shared
 * generation number, and a start that wakes up to a different number gives its browse back.
 */
#include "discovery/lane_server_discovery_source.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

#include "core/completer.h"
#include "core/failures.h"
#include "core/logging.h"

// clang 14 with its function sanitizer (part of "undefined", used by the fuzz
// build) places the resume part of these coroutines where its type data cannot
// reach it, and the assembler fails with "Cannot represent a difference across
// sections". They are not called through mistyped pointers, so the check can go.
#if defined(__clang__) && __clang_major__ < 15
#define TAVIK_CORO_NO_FUNCTION_CHECK __attribute__((no_sanitize("function")))
#else
#define TAVIK_CORO_NO_FUNCTION_CHECK
#endif

namespace tavik {

namespace {

using HandlePtr = std::shared_ptr<MdnsBrowseHandle>;

// Hands the browser's result to the completer; a handle that arrives after the
// start limit has passed is stopped again, as nobody will use it.
TAVIK_CORO_NO_FUNCTION_CHECK QCoro::Task<void> forwardStart(MdnsServiceBrowser* browser,
                                                            QString serviceType,
                                                            Completer<HandlePtr> completer) {
    try {
        HandlePtr handle = co_await browser->startBrowse(serviceType);
        if (!completer.complete(handle) && handle) {
            co_await browser->stopBrowse(handle);
        }
    } catch (const std::exception& error) {
        // The failure goes to the waiter unless the limit has already settled the completer; then
        // nobody is left to receive it and it is only logged. An exception from the stopBrowse()
        // above lands here too.
        if (!completer.fail(std::current_exception())) {
            qCDebug(lcDiscovery).noquote() << QStringLiteral("late browse failure for ") +
                                                  serviceType + QStringLiteral(": ") +
                                                  QString::fromUtf8(error.what());
        }
    }
}

// One browse start, given at most the start limit; empty when it fails or is late.
TAVIK_CORO_NO_FUNCTION_CHECK QCoro::Task<HandlePtr> startWithinLimit(MdnsServiceBrowser* browser,
                                                                     QString type) {
    Completer<HandlePtr> completer;
    completer.failAfter(
        std::chrono::milliseconds(LaneServerDiscoverySource::kStartLimitMs), [type] {
            return std::make_exception_ptr(TimeoutFailure(QStringLiteral("Browsing ") + type +
                                                          QStringLiteral(" did not start")));
        });
    // Not awaited: the task runs on by itself, and its result or the limit, whichever comes first,
    // settles the completer. Awaiting it would let a browser that does not answer hold this
    // function past the limit.
    forwardStart(browser, type, completer);
    HandlePtr handle;
    // Both a failed browse and a passed limit arrive here as exceptions and become the empty
    // handle.
    try {
        handle = co_await completer;
    } catch (const std::exception& error) {
        qCDebug(lcDiscovery).noquote() << QStringLiteral("cannot browse ") + type +
                                              QStringLiteral(": ") +
                                              QString::fromUtf8(error.what());
    }
    co_return handle;
}

QString addressesText(const QList<QHostAddress>& addresses) {
    QStringList texts;
    for (const QHostAddress& address : addresses) {
        texts.append(address.toString());
    }
    return texts.join(QStringLiteral(", "));
}

}  // namespace

LaneServerDiscoverySource::LaneServerDiscoverySource(MdnsServiceBrowser& browser,
                                                     QStringList serviceTypes, QObject* parent)
    : QObject(parent),
      m_browser(browser),
      m_serviceTypes(std::move(serviceTypes)),
      m_deviceList(DeviceInfoList{}) {
    m_deviceList.setOnFirstObserver([this] { start(); });
    m_deviceList.setOnLastObserverGone([this] { stop(); });
}

LaneServerDiscoverySource::~LaneServerDiscoverySource() {
    // Cleared first, so that an observer leaving from here on cannot set off stop() on an object
    // being destroyed.
    m_deviceList.setOnLastObserverGone({});
    // Makes a start() that resumes before the QObject base is gone, while its QPointer is still
    // set, count as late.
    ++m_generation;
    for (Running& running : m_browsers) {
        running.listener.cancel();
        // Not awaited: the source is going away; the browser ends the browse at once.
        (void)m_browser.stopBrowse(running.handle);
    }
}

TAVIK_CORO_NO_FUNCTION_CHECK QCoro::Task<void> LaneServerDiscoverySource::start() {
    // m_browsers stays empty while the first browse is awaited, so m_starting has to cover that
    // time; without it a second call would open the same types again.
    if (!m_browsers.empty() || m_starting) {
        co_return;
    }
    // These locals live in the coroutine frame: after a co_await the code can test self and reach
    // the browser without touching members of a source that may be gone.
    QPointer<LaneServerDiscoverySource> self(this);
    MdnsServiceBrowser* browser = &m_browser;
    const quint64 generation = ++m_generation;
    m_starting = true;
    const QStringList types = m_serviceTypes;
    for (const QString& type : types) {
        HandlePtr handle = co_await startWithinLimit(browser, type);
        // self is tested first, as m_generation cannot be read once the source is gone. Example:
        // this start took generation 1, a stop() during the wait made it 2, so the handle is given
        // back. m_starting is left alone, because a newer start may have set it.
        if (!self || m_generation != generation) {
            // Stopped (or gone) while waiting: this browse belongs to nobody.
            if (handle) {
                co_await browser->stopBrowse(handle);
            }
            co_return;
        }
        if (!handle) {
            break;
        }
        Subscription listener =
            handle->addListener([this](const MdnsServiceEvent& event) { onServiceEvent(event); });
        m_browsers.push_back(Running{handle, std::move(listener)});
    }
    m_starting = false;
}

TAVIK_CORO_NO_FUNCTION_CHECK QCoro::Task<void> LaneServerDiscoverySource::stop() {
    QPointer<LaneServerDiscoverySource> self(this);
    MdnsServiceBrowser* browser = &m_browser;
    ++m_generation;
    m_starting = false;
    // Taken over before the first co_await, so that a start() during the waits below finds
    // m_browsers empty and can open its own browses.
    std::vector<Running> running = std::exchange(m_browsers, {});
    // All listeners are cancelled in a pass of their own; otherwise a browse still waiting for its
    // turn could deliver events while an earlier one is being stopped.
    for (Running& r : running) {
        r.listener.cancel();
    }
    for (Running& r : running) {
        // One failed stop must not keep the remaining browses from being stopped.
        try {
            co_await browser->stopBrowse(r.handle);
        } catch (const std::exception& error) {
            qCDebug(lcDiscovery).noquote()
                << QStringLiteral("stop browsing failed: ") + QString::fromUtf8(error.what());
        }
    }
    if (!self) {
        co_return;
    }
    m_servers.clear();
    publish();
}

void LaneServerDiscoverySource::onServiceEvent(const MdnsServiceEvent& event) {
    const MdnsServiceInfo& service = event.service;
    qCDebug(lcDiscovery).noquote()
        << QStringLiteral("new service: ") + service.name.value_or(QString());
    if (event.kind == MdnsServiceEvent::Kind::found) {
        // An incomplete announcement is ignored, and an entry already listed under that name stays
        // as it was.
        if (!service.host || !service.port || !service.name || !service.addresses ||
            service.addresses->isEmpty()) {
            return;
        }
        qCDebug(lcDiscovery).noquote()
            << QStringLiteral("new service: %1 %2:%3:%4")
                   .arg(*service.name, *service.host, QString::number(*service.port),
                        addressesText(*service.addresses));
        // Only the first address becomes the endpoint, so the order within the event decides which
        // one is used.
        const ServerDeviceInfo info{*service.name,
                                    Endpoint{service.addresses->first(), *service.port}};
        auto it = std::find_if(m_servers.begin(), m_servers.end(),
                               [&](const auto& entry) { return entry.first == *service.name; });
        // A known name is updated in place and keeps its position in the list; a new one goes to
        // the end.
        if (it != m_servers.end()) {
            it->second = info;
        } else {
            m_servers.emplace_back(*service.name, info);
        }
        publish();
        return;
    }
    if (!service.name) {
        return;
    }
    auto it = std::find_if(m_servers.begin(), m_servers.end(),
                           [&](const auto& entry) { return entry.first == *service.name; });
    // The name may be unlisted, for instance when its announcement was incomplete; then nothing
    // changed and nothing is published.
    if (it == m_servers.end()) {
        return;
    }
    m_servers.erase(it);
    qCDebug(lcDiscovery).noquote() << QStringLiteral("lost service: ") + *service.name;
    publish();
}

void LaneServerDiscoverySource::publish() {
    DeviceInfoList list;
    list.reserve(m_servers.size());
    for (const auto& [name, info] : m_servers) {
        list.emplace_back(info);
    }
    m_deviceList.set(std::move(list));
}

}  // namespace tavik
