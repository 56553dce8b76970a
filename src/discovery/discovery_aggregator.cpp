/*
 * Publishes one device list built from several sources and keeps the connections used to blink a
 * target. The first observer of the list triggers start(), which subscribes to the sources; a
 * change in one of them then runs remerge(), which rebuilds the whole list. When the last observer
 * leaves, stop() drops the subscriptions, disconnects the blink devices one by one and empties the
 * list. The coroutines can outlive a restart or the object itself, so after waiting they check a
 * QPointer, and stop() also checks m_generation.
 */
#include "discovery/discovery_aggregator.h"

#include <QPointer>
#include <QSet>

#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

DiscoveryAggregator::DiscoveryAggregator(std::vector<DiscoverySource*> sources,
                                         BlinkDeviceFactory blinkFactory, QObject* parent)
    : QObject(parent),
      m_sources(std::move(sources)),
      m_blinkFactory(std::move(blinkFactory)),
      m_deviceList(DeviceInfoList{}) {
    m_deviceList.setOnFirstObserver([this] { start(); });
    // The returned task is dropped here. A QCoro task starts running when called, so the stop
    // proceeds without being awaited.
    m_deviceList.setOnLastObserverGone([this] { stopDetached(); });
}

DiscoveryAggregator::~DiscoveryAggregator() {
    // Removed first, so an observer that leaves during destruction cannot start a stop on an
    // object being torn down.
    m_deviceList.setOnLastObserverGone({});
    ++m_generation;
    m_sourceSubscriptions.clear();
    m_blinkSubscriptions.clear();
}

// The name alone decides, so a record of another kind or address under a known name is dropped, as
// is a repeat within one list. Lists [A, B] and [B, C] give A, B, C, with B taken from the first.
DeviceInfoList DiscoveryAggregator::merge(const std::vector<const DeviceInfoList*>& lists) {
    DeviceInfoList merged;
    QSet<QString> names;
    for (const DeviceInfoList* list : lists) {
        for (const TavikDeviceInfo& info : *list) {
            const QString name = nameOf(info);
            if (!names.contains(name)) {
                names.insert(name);
                merged.push_back(info);
            }
        }
    }
    return merged;
}

void DiscoveryAggregator::start() {
    if (!m_sourceSubscriptions.empty()) {
        return;
    }
    // A stop still waiting for a disconnect sees the changed number and leaves the list of this
    // run alone.
    ++m_generation;
    // Reserve first: a source replays its list at once, and that merge must see
    // every subscription made so far.
    m_sourceSubscriptions.reserve(m_sources.size());
    for (DiscoverySource* source : m_sources) {
        m_sourceSubscriptions.push_back(
            source->deviceList().observe([this](const DeviceInfoList&) { remerge(); }));
    }
}

// Reads the current value of each source instead of the list passed to the observer, so the order
// of m_sources holds whichever source changed.
void DiscoveryAggregator::remerge() {
    std::vector<const DeviceInfoList*> lists;
    lists.reserve(m_sources.size());
    for (DiscoverySource* source : m_sources) {
        lists.push_back(&source->deviceList().value());
    }
    DeviceInfoList merged = merge(lists);
    if (m_deviceList.hasObservers()) {
        m_deviceList.set(std::move(merged));
    }
}

QCoro::Task<void> DiscoveryAggregator::stop() {
    QPointer<DiscoveryAggregator> self(this);
    const quint64 generation = ++m_generation;

    // Cancelling stops each source that nobody else observes.
    std::vector<Subscription> sourceSubscriptions = std::exchange(m_sourceSubscriptions, {});
    for (Subscription& sub : sourceSubscriptions) {
        sub.cancel();
    }
    while (!m_blinkSubscriptions.empty()) {
        // The entry leaves the map before its cancel runs, so the loop does not depend on an
        // iterator that a callback could invalidate.
        auto node = m_blinkSubscriptions.extract(m_blinkSubscriptions.begin());
        node.mapped().cancel();
    }
    // A device that fails to disconnect ends the stop; the ones after it stay.
    while (self && !m_blinkDevices.empty()) {
        auto it = m_blinkDevices.begin();
        // This copy keeps the device alive across the wait, even if its map entry is replaced
        // meanwhile.
        std::shared_ptr<BlinkDevice> device = it->second;
        const QString serial = it->first;
        co_await device->disconnect();
        if (!self) {
            co_return;
        }
        // A blink during the wait may have put a new device under this serial number. That one is
        // kept here and disconnected in a later round.
        if (auto again = m_blinkDevices.find(serial);
            again != m_blinkDevices.end() && again->second == device) {
            m_blinkDevices.erase(again);
        }
    }
    if (!self || m_generation != generation) {
        // Restarted while the blink connections closed: the new run owns the list.
        co_return;
    }
    m_deviceList.set(DeviceInfoList{});
}

QCoro::Task<void> DiscoveryAggregator::stopDetached() {
    // Nobody awaits a stop started by the last observer leaving: report its failure here.
    try {
        co_await stop();
    } catch (const std::exception& error) {
        qCWarning(lcDiscovery).noquote()
            << QStringLiteral("stopping discovery failed: ") + QString::fromUtf8(error.what());
    }
}

// Taking the record by value keeps it valid while the coroutine is suspended.
QCoro::Task<void> DiscoveryAggregator::blinkBacklight(IpDeviceInfo info) {
    QPointer<DiscoveryAggregator> self(this);
    qCDebug(lcDiscovery).noquote() << QStringLiteral("blinkBacklight for ") + info.serialNumber;
    if (!info.canBlink) {
        co_return;
    }
    if (!info.udpPort) {
        throw ArgumentError(QStringLiteral("No valid udp port value"));
    }
    const QString serial = info.serialNumber;
    std::shared_ptr<BlinkDevice> device;
    if (auto it = m_blinkDevices.find(serial); it != m_blinkDevices.end()) {
        device = it->second;
    }
    if (!device || !device->isConnected()) {
        if (!m_blinkFactory) {
            throw NotImplementedFailure(QStringLiteral("No blink connection for this build"));
        }
        device = m_blinkFactory(info);
        // Stored before connecting, so a stop that runs meanwhile finds the device and disconnects
        // it. If connecting fails the entry remains, and the next blink replaces it unless it
        // reports being connected.
        m_blinkDevices[serial] = device;
        m_blinkSubscriptions[serial] = device->watchStatus();
        co_await device->connect();
        if (!self) {
            co_return;
        }
    }
    co_await device->blinkBacklight();
}

}  // namespace tavik
