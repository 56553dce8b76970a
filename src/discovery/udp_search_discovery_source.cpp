/*
 * Keeps a list of targets built from search answers, one entry per serial number. The list's
 * observers drive it: the first one starts the listening and the expiry timer, and the departure
 * of the last one stops both and empties the list. A usable answer adds or refreshes an entry, a
 * periodic check drops silent ones, and either publishes a new copy when the list changes.
 */
#include "discovery/udp_search_discovery_source.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

#include "core/logging.h"

namespace tavik {

namespace {

UdpSearchConfig configFor(QList<int> supportedProducts) {
    UdpSearchConfig config;
    config.sockets.supportedProducts = std::move(supportedProducts);
    return config;
}

}  // namespace

UdpSearchDiscoverySource::UdpSearchDiscoverySource(UdpSearchConfig config, QObject* parent)
    : QObject(parent),
      m_config(std::move(config)),
      m_socketSet(m_config.sockets),
      m_deviceList(DeviceInfoList{}) {
    m_deviceList.setOnFirstObserver([this] { start(); });
    m_deviceList.setOnLastObserverGone([this] { stop(); });
}

UdpSearchDiscoverySource::UdpSearchDiscoverySource(QList<int> supportedProducts, QObject* parent)
    : UdpSearchDiscoverySource(configFor(std::move(supportedProducts)), parent) {}

UdpSearchDiscoverySource::~UdpSearchDiscoverySource() {
    // Cleared first, so that an observer leaving during destruction cannot run stop() on a
    // half-destroyed object.
    m_deviceList.setOnLastObserverGone({});
    m_answerSubscription.cancel();
}

qint64 UdpSearchDiscoverySource::now() const {
    return m_config.clock ? m_config.clock() : QDateTime::currentMSecsSinceEpoch();
}

void UdpSearchDiscoverySource::start() {
    // The timer pointer doubles as the running flag, so a second start adds neither a timer nor a
    // subscription.
    if (m_expiryTimer) {
        return;
    }
    m_expiryTimer = new QTimer(this);
    m_expiryTimer->setInterval(m_config.expiryCheckIntervalMs);
    connect(m_expiryTimer, &QTimer::timeout, this, &UdpSearchDiscoverySource::checkExpiry);
    m_expiryTimer->start();
    m_answerSubscription =
        m_socketSet.answers().listen([this](const SearchAnswer& answer) { onAnswer(answer); });
}

void UdpSearchDiscoverySource::stop() {
    m_answerSubscription.cancel();
    if (m_expiryTimer) {
        m_expiryTimer->stop();
        m_expiryTimer->deleteLater();
        m_expiryTimer = nullptr;
    }
    // Old entries must not greet the next observer, since their silence goes unchecked while the
    // timer is stopped.
    m_entries.clear();
    publish();
}

void UdpSearchDiscoverySource::onAnswer(const SearchAnswer& answer) {
    auto info = deviceInfoFromAnswer(answer);
    if (!info) {
        return;
    }
    const qint64 time = now();
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&info](const Entry& e) { return e.serial == info->serialNumber; });
    if (it == m_entries.end()) {
        qCDebug(lcDiscovery).noquote() << entryLogBlock(QStringLiteral("discovered host "), *info);
        m_entries.push_back(Entry{info->serialNumber, *info, time, time});
        publish();
        return;
    }
    // Set before the move test, so that an answer by another route also keeps the entry from
    // expiring.
    it->lastAnswerMs = time;
    // Record equality leaves the address out (a screen need not redraw for it), but whoever
    // connects needs the new one: a target restarted with a new lease must be republished.
    const bool moved = it->info.host != info->host || it->info.port != info->port ||
                       it->info.udpPort != info->udpPort;
    // With 2500 ms and the listed endpoint last heard at 1000, another endpoint is ignored at 1400
    // but replaces it at 3500.
    if (moved && time - it->endpointAnswerMs < m_config.movedAfterMs) {
        // Another way to the same target while the listed one still answers.
        return;
    }
    if (moved) {
        qCDebug(lcDiscovery).noquote() << entryLogBlock(QStringLiteral("host moved to "), *info);
    }
    const bool changed = moved || !(it->info == *info);
    it->info = *info;
    // Ignored endpoints return before this, so they cannot prolong the listed one's hold.
    it->endpointAnswerMs = time;
    if (changed) {
        publish();
    }
}

void UdpSearchDiscoverySource::checkExpiry() {
    const qint64 time = now();
    const auto before = m_entries.size();
    std::erase_if(m_entries, [this, time](const Entry& e) {
        // With the defaults, a target last heard at 0 goes at the first check from 10000 on, up to
        // about a second late.
        if (time - e.lastAnswerMs >= m_config.expiryMs) {
            qCDebug(lcDiscovery).noquote()
                << entryLogBlock(QStringLiteral("no response from host "), e.info);
            return true;
        }
        return false;
    });
    if (m_entries.size() != before) {
        publish();
    }
}

void UdpSearchDiscoverySource::publish() {
    DeviceInfoList list;
    list.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        list.emplace_back(e.info);
    }
    m_deviceList.set(std::move(list));
}

}  // namespace tavik
