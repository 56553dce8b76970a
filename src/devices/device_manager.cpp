#include "devices/device_manager.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/completer.h"
#include "core/failures.h"
#include "core/logging.h"
#include "devices/blink_connection.h"
#include "devices/create_device.h"
#include "devices/et_tavik_device.h"
#include "devices/secondary_et_tavik_device.h"
#include "discovery/discovery_aggregator.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

namespace tavik {

namespace {

void trace(const QString& line) {
    qCDebug(lcDevices).noquote() << line;
}

// Runs the device's close and reports its outcome to closed; a failure that comes after the
// close was given up is only logged.
QCoro::Task<void> runClose(TavikDevicePtr device, Completer<bool> closed) {
    try {
        co_await device->close();
        closed.complete(true);
    } catch (const std::exception& failure) {
        if (!closed.fail(std::current_exception())) {
            qCDebug(lcDevices).noquote()
                << "Closing " + device->name() +
                       " failed after it was given up: " + QString::fromUtf8(failure.what());
        }
    }
}

// The device's close, given up (and not failed) after the limit; a time-out of the close's
// own request counts the same. Any other failure reaches the caller.
QCoro::Task<void> closeWithin(TavikDevicePtr device, std::chrono::milliseconds limit) {
    Completer<bool> closed;
    closed.failAfter(limit, [] {
        return std::make_exception_ptr(TimeoutFailure(QStringLiteral("Device close timed out")));
    });
    runClose(device, closed);
    try {
        co_await closed;
    } catch (const TimeoutFailure& failure) {
        trace("Closing " + device->name() + " gave up: " + failure.text());
    }
}

std::optional<Endpoint> endpointOfRecord(const TavikDeviceInfo& record) {
    if (const std::optional<TavikIpDeviceInfo> device = asIpDeviceInfo(record)) {
        return endpointOf(*device);
    }
    return std::nullopt;
}

QString endpointText(const Endpoint& endpoint) {
    return endpoint.address.toString() + QLatin1Char(':') + QString::number(endpoint.port);
}

}  // namespace

DeviceManager::DeviceManager(PreferencesStore& preferences, DiscoveryAggregator& discovery,
                             AppDiagnostics* diagnostics, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_discovery(discovery),
      m_diagnostics(diagnostics) {
    m_retryTimer.setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, this, &DeviceManager::onBackOffOver);
}

DeviceManager::~DeviceManager() {
    cancelLookUp();
    m_deviceSubscriptions.clear();
}

void DeviceManager::restoreLastDevice() {
    const std::optional<QString> stored = m_preferences.getString(PreferenceKeys::lastDevice);
    if (!stored) {
        return;
    }
    try {
        TavikDeviceInfo record = deviceInfoFromJsonText(*stored);
        TavikDevicePtr device =
            createDevice(record, TavikDeviceNetworkTransportType::tcp, m_diagnostics);
        m_currentInfo.set(std::move(record));
        m_current = std::move(device);
        startLookUp();
    } catch (const std::exception& failure) {
        qCInfo(lcDevices).noquote()
            << "The stored last device is ignored: " + QString::fromUtf8(failure.what());
    }
}

void DeviceManager::startLookUp() {
    const std::optional<TavikDeviceInfo>& current = m_currentInfo.value();
    if (!current) {
        return;
    }
    trace("Looking up for " + nameOf(*current));
    cancelLookUp();
    auto lookUp = std::make_shared<LookUp>();
    m_lookUp = lookUp;
    std::weak_ptr<LookUp> weak = lookUp;
    // Each list is looked at on the next turn of the event loop, as a stream delivers it, so
    // that a look-up started while the manager forgets its device sees the device forgotten.
    lookUp->subscription =
        m_discovery.deviceList().observe([this, weak](const DeviceInfoList& list) {
            QMetaObject::invokeMethod(
                this,
                [this, weak, list] {
                    const auto running = weak.lock();
                    if (running && running->active && running == m_lookUp) {
                        onLookUpList(list);
                    }
                },
                Qt::QueuedConnection);
        });
}

std::chrono::milliseconds DeviceManager::retryDelay() const {
    if (m_failedAttempts <= 0) {
        return std::chrono::milliseconds{0};
    }
    // The shift stays small: the delay reaches its ceiling after a few failures.
    const int doublings = std::min(m_failedAttempts - 1, 8);
    return std::min(kFirstRetryDelay * (1 << doublings), kLongestRetryDelay);
}

void DeviceManager::cancelLookUp() {
    m_retryTimer.stop();
    if (const std::shared_ptr<LookUp> lookUp = std::exchange(m_lookUp, nullptr)) {
        lookUp->active = false;
        lookUp->subscription.cancel();
    }
}

void DeviceManager::onLookUpList(const DeviceInfoList& list) {
    m_lookUp->latest = list;
    const std::optional<TavikDeviceInfo> current = m_currentInfo.value();
    if (!current) {
        cancelLookUp();
        forget();
        return;
    }
    const QString name = nameOf(*current);
    const auto found =
        std::find_if(list.begin(), list.end(),
                     [&name](const TavikDeviceInfo& entry) { return nameOf(entry) == name; });
    if (found == list.end()) {
        return;
    }
    // A target in use by another program is never taken over automatically.
    if (const auto* target = std::get_if<IpDeviceInfo>(&*found);
        target && target->busy.value_or(true)) {
        trace("Waiting while busy: " + name);
        return;
    }
    TavikDeviceInfo record = *found;
    Remember remember = Remember::beforeConnecting;
    // A lane is listed through its server: connect to the lane, not to the server, and where
    // the server is announced now. A server that restarted may listen on another port or
    // address; its old endpoint would be knocked at for ever.
    const auto* server = std::get_if<ServerDeviceInfo>(&*found);
    const auto* lane = std::get_if<SecondaryEtDeviceInfo>(&*current);
    if (server && lane) {
        SecondaryEtDeviceInfo followed = *lane;
        if (server->endpoint != lane->endpoint) {
            trace("Lane server " + name + " is at " + endpointText(server->endpoint) + ", not at " +
                  endpointText(lane->endpoint));
            followed.endpoint = server->endpoint;
        }
        record = followed;
        remember = Remember::onceUp;
    }
    // After a failed attempt the next one at the same endpoint waits; lists that come
    // meanwhile only update what the wait's end looks at. The current record is the one last
    // tried, so a device listed elsewhere goes at once.
    const bool elsewhere = endpointOfRecord(record) != endpointOfRecord(*current);
    if (const auto delay = retryDelay();
        delay.count() > 0 && !m_lookUp->backOffOver && !elsewhere) {
        if (!m_retryTimer.isActive()) {
            trace("Retrying " + name + " in " + QString::number(delay.count()) + " ms");
            m_retryTimer.start(delay);
        }
        return;
    }
    cancelLookUp();
    forget();
    reconnect(std::move(record), remember);
}

void DeviceManager::onBackOffOver() {
    if (m_lookUp && m_lookUp->active) {
        m_lookUp->backOffOver = true;
        const DeviceInfoList latest = m_lookUp->latest;
        onLookUpList(latest);
    }
}

QCoro::Task<void> DeviceManager::reconnect(TavikDeviceInfo record, Remember remember) {
    const QString name = nameOf(record);
    try {
        co_await connectRecord(std::move(record), remember);
    } catch (const std::exception& failure) {
        qCDebug(lcDevices).noquote()
            << "Reconnecting to " + name + " failed: " + QString::fromUtf8(failure.what());
    }
}

void DeviceManager::forget() {
    m_currentInfo.set(std::nullopt);
    m_current.reset();
    m_status.set(DeviceStatus::disconnected);
    std::vector<Subscription> subscriptions = std::exchange(m_deviceSubscriptions, {});
    for (Subscription& subscription : subscriptions) {
        subscription.cancel();
    }
}

QCoro::Task<void> DeviceManager::connectToDevice(TavikDeviceInfo record) {
    // The user's own choice: no back-off is due for it, and a failure of it waits only the
    // first delay before the look-up tries again.
    m_failedAttempts = 0;
    co_await connectRecord(std::move(record));
}

QCoro::Task<void> DeviceManager::rememberRecord(const TavikDeviceInfo& record) {
    const QString text = deviceInfoToJsonText(record);
    // Retries of the same record leave the stored preference alone.
    if (m_preferences.getString(PreferenceKeys::lastDevice) == text) {
        co_return;
    }
    trace("Remembering " + nameOf(record) + " as the last device");
    // The connection goes ahead without the stored record: only the next start loses it.
    try {
        co_await m_preferences.setString(PreferenceKeys::lastDevice, text);
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcDevices).noquote() << "The device is not remembered: " + failure.text();
    }
}

QCoro::Task<void> DeviceManager::connectRecord(TavikDeviceInfo record, Remember remember) {
    QPointer<DeviceManager> self(this);
    cancelLookUp();
    if (!asIpDeviceInfo(record)) {
        throw NotImplementedFailure("I can connectToDevice only to TavikVqIpDeviceInfo");
    }
    const TavikDevicePtr device =
        createDevice(record, TavikDeviceNetworkTransportType::tcp, m_diagnostics);
    trace("Connecting to device " + nameOf(record));

    if (m_current && m_current->status() != DeviceStatus::disconnecting) {
        trace("Already connected to " + m_current->name() + ", disconnecting..");
        co_await disconnect();
        if (!self) {
            co_return;
        }
    }

    if (remember == Remember::beforeConnecting) {
        co_await rememberRecord(record);
        if (!self) {
            co_return;
        }
    }
    // A look-up started by the old device's end while we waited must not take over.
    cancelLookUp();
    const int disconnects = m_disconnects;

    const TavikDevice* raw = device.get();
    m_deviceSubscriptions.push_back(device->statusStream().observe(
        [this, raw](DeviceStatus status) { forwardStatus(raw, status); }));
    m_current = device;
    m_currentReachedReady = false;
    m_currentInfo.set(record);
    subscribeEvents(device);

    co_await device->connect();
    std::exception_ptr failed;
    try {
        co_await device->initialize();
    } catch (const std::exception& failure) {
        failed = std::current_exception();
        // A device that never completed its start-up must not stay connected (its shots would
        // still be scored, its status would never move): end the connection, so that its
        // disconnected status starts the look-up again.
        if (self && isCurrent(device.get()) && device->status() != DeviceStatus::disconnecting &&
            device->status() != DeviceStatus::disconnected) {
            qCInfo(lcDevices).noquote()
                << "Initialising " + device->name() +
                       " failed, disconnecting: " + QString::fromUtf8(failure.what());
        } else {
            throw;
        }
    }
    if (failed) {
        co_await device->disconnect();
        std::rethrow_exception(failed);
    }
    const bool up = device->status() == DeviceStatus::connectedNotReady ||
                    device->status() == DeviceStatus::ready;
    if (remember == Remember::onceUp && up && self && isCurrent(device.get()) &&
        m_disconnects == disconnects) {
        co_await rememberRecord(record);
    }
}

void DeviceManager::subscribeEvents(const TavikDevicePtr& device) {
    const TavikDevice* raw = device.get();
    if (auto* target = dynamic_cast<EtTavikDevice*>(device.get())) {
        m_deviceSubscriptions.push_back(
            target->shotEvents().listen([this, raw](const ShotEvent& shot) {
                if (isCurrent(raw) && m_shotEvents.hasListener()) {
                    m_shotEvents.emit(AnyShotEvent{shot});
                }
            }));
    } else if (auto* lane = dynamic_cast<SecondaryEtTavikDevice*>(device.get())) {
        m_deviceSubscriptions.push_back(
            lane->shotEvents().listen([this, raw](const ScoredShotEvent& shot) {
                if (isCurrent(raw) && m_shotEvents.hasListener()) {
                    m_shotEvents.emit(AnyShotEvent{shot});
                }
            }));
        m_deviceSubscriptions.push_back(
            lane->controlEvents().listen([this, raw](const SessionControlEvent& event) {
                if (isCurrent(raw)) {
                    m_controlEvents.emit(event);
                }
            }));
    }
}

void DeviceManager::forwardStatus(const TavikDevice* device, DeviceStatus status) {
    // Only the current device speaks; the replay of a device's status before it becomes
    // current (there is none then) passes as well.
    if (m_current && !isCurrent(device)) {
        return;
    }
    trace(nameOf(device->record()) + " device.statusStream value " + deviceStatusText(status));
    if (status == m_status.value()) {
        return;
    }
    if (status == DeviceStatus::ready) {
        m_currentReachedReady = true;
        m_failedAttempts = 0;
    } else if (status == DeviceStatus::disconnected && m_current && !m_currentReachedReady) {
        m_failedAttempts = std::min(m_failedAttempts + 1, 64);
    }
    m_status.set(status);
    if (status == DeviceStatus::disconnected) {
        // A lost device is connected again as soon as the discovery lists it free.
        startLookUp();
    }
}

QCoro::Task<void> DeviceManager::disconnect() {
    QPointer<DeviceManager> self(this);
    // A reconnection waiting for its back-off must not start while the user disconnects.
    cancelLookUp();
    m_failedAttempts = 0;
    ++m_disconnects;
    try {
        co_await m_preferences.remove(PreferenceKeys::lastDevice);
    } catch (const PreferencesWriteFailure& failure) {
        qCWarning(lcDevices).noquote() << "The device is still remembered: " + failure.text();
    }
    if (!self || !m_current) {
        co_return;
    }
    const TavikDevicePtr device = m_current;
    const QString name = device->name();
    switch (device->status()) {
        case DeviceStatus::initializing:
        case DeviceStatus::connectedNotReady:
        case DeviceStatus::ready:
            trace("Closing device " + name);
            co_await closeWithin(device, kCloseLimit);
            if (!self) {
                co_return;
            }
            [[fallthrough]];
        case DeviceStatus::connecting:
        case DeviceStatus::connected:
            trace("Disconnecting device " + name);
            co_await device->disconnect();
            if (!self) {
                co_return;
            }
            break;
        case DeviceStatus::disconnecting:
        case DeviceStatus::disconnected:
        case DeviceStatus::error:
            break;
    }
    // A connection started meanwhile owns the manager now.
    if (m_current == device) {
        forget();
        // Nothing is left to look for: a look-up still waiting for a device that never came
        // back would keep the discovery running until its list next changes.
        cancelLookUp();
        // The end of our own connection is no failed attempt.
        m_failedAttempts = 0;
    }
}

QCoro::Task<void> DeviceManager::blinkBacklight(TavikDeviceInfo record) {
    co_await blinkBacklightThrough(m_discovery, std::move(record));
}

}  // namespace tavik
