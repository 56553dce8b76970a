#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "core/event_stream.h"
#include "core/observable_value.h"
#include "core/subscription.h"
#include "devices/device_event_source.h"
#include "devices/device_status.h"
#include "devices/tavik_device.h"
#include "discovery/device_info.h"

namespace tavik {

class AppDiagnostics;
class DiscoveryAggregator;
class PreferencesStore;

// The one owner of the current device. Connects to the record the user picked and remembers
// it under "lastDevice", watches the discovery list to connect again when the device is
// listed free after a loss (the look-up), disconnects letting the device close its protocol
// first, and forwards the current device's shots and session control events on streams of
// its own, so that their listeners never follow device changes.
//
// A lane is looked up through its lane server and connected at the endpoint the server is
// announced at now: a server that restarted on another port or address is followed there, and
// the lane's record is remembered with that endpoint once the lane is registered.
//
// Everything runs on the event loop; ordering comes from awaiting. The look-up is cancelled
// before every connection, so at most one reconnection runs at a time.
class DeviceManager : public QObject, public DeviceEventSource {
    Q_OBJECT
public:
    // How long a disconnect lets the device close its protocol before the transport is
    // closed anyway.
    static constexpr std::chrono::milliseconds kCloseLimit{2000};
    // After a connection attempt that did not reach ready, the look-up waits before the next
    // one: this long after the first failure, twice as long after each further one, at most
    // kLongestRetryDelay. A device reaching ready, or the user's own connect or disconnect,
    // starts the count afresh. A device listed at another endpoint than the one that failed
    // is tried at once: that is news, not a retry.
    static constexpr std::chrono::milliseconds kFirstRetryDelay{500};
    static constexpr std::chrono::milliseconds kLongestRetryDelay{5000};

    // diagnostics may be null (then devices capture nothing).
    DeviceManager(PreferencesStore& preferences, DiscoveryAggregator& discovery,
                  AppDiagnostics* diagnostics = nullptr, QObject* parent = nullptr);
    ~DeviceManager() override;

    // Makes the stored "lastDevice" record current (not connected) and starts the look-up.
    // A stored text that does not decode or names no device we can build is ignored and
    // stays stored.
    void restoreLastDevice();
    // Connects to record, disconnecting the current device first. Fails with
    // NotImplementedFailure "I can connectToDevice only to TavikVqIpDeviceInfo" for a lane
    // server record, before anything changes; later failures (device creation, connection,
    // initialisation) reach the caller with the record already stored and current.
    QCoro::Task<void> connectToDevice(TavikDeviceInfo record);
    // Forgets the stored record and disconnects the current device.
    QCoro::Task<void> disconnect();
    // Makes the searched target of record blink, through the discovery's blink connections.
    QCoro::Task<void> blinkBacklight(TavikDeviceInfo record);

    // The record of the current device, or none; replays to a new observer.
    [[nodiscard]] ObservableValue<std::optional<TavikDeviceInfo>>& currentInfo() {
        return m_currentInfo;
    }
    // The current device's status as last forwarded; replays to a new observer.
    [[nodiscard]] ObservableValue<DeviceStatus>& status() { return m_status; }
    [[nodiscard]] EventStream<AnyShotEvent>& shotEvents() override { return m_shotEvents; }
    [[nodiscard]] EventStream<SessionControlEvent>& controlEvents() override {
        return m_controlEvents;
    }

    [[nodiscard]] const TavikDevicePtr& currentDevice() const { return m_current; }
    // True while the look-up watches the discovery list.
    [[nodiscard]] bool isLookingUp() const { return m_lookUp != nullptr; }
    // How long the look-up waits before its next connection attempt; zero when the last
    // attempt did not fail.
    [[nodiscard]] std::chrono::milliseconds retryDelay() const;

private:
    struct LookUp {
        bool active = true;
        Subscription subscription;
        // The last list delivered, looked at again when the back-off ends.
        DeviceInfoList latest;
        bool backOffOver = false;
    };

    void startLookUp();
    void cancelLookUp();
    void onLookUpList(const DeviceInfoList& list);
    void onBackOffOver();
    // When a connection writes its record under "lastDevice": before it connects (the user's
    // choice, a target found again), or only once it is up (a lane connected again through
    // its server, which may be announced elsewhere than stored: an endpoint where nothing
    // answers must not replace the stored one).
    enum class Remember { beforeConnecting, onceUp };

    // Fire and forget: the look-up's connection logs its own failure.
    QCoro::Task<void> reconnect(TavikDeviceInfo record, Remember remember);
    // connectToDevice without touching the back-off: the look-up's attempts go through here.
    QCoro::Task<void> connectRecord(TavikDeviceInfo record,
                                    Remember remember = Remember::beforeConnecting);
    QCoro::Task<void> rememberRecord(const TavikDeviceInfo& record);
    void forget();
    void forwardStatus(const TavikDevice* device, DeviceStatus status);
    void subscribeEvents(const TavikDevicePtr& device);
    [[nodiscard]] bool isCurrent(const TavikDevice* device) const {
        return m_current.get() == device;
    }

    PreferencesStore& m_preferences;
    DiscoveryAggregator& m_discovery;
    AppDiagnostics* m_diagnostics;
    TavikDevicePtr m_current;
    ObservableValue<std::optional<TavikDeviceInfo>> m_currentInfo{std::nullopt};
    ObservableValue<DeviceStatus> m_status{DeviceStatus::disconnected};
    EventStream<AnyShotEvent> m_shotEvents;
    EventStream<SessionControlEvent> m_controlEvents;
    std::vector<Subscription> m_deviceSubscriptions;
    std::shared_ptr<LookUp> m_lookUp;
    // Connection attempts in a row that ended disconnected without reaching ready.
    int m_failedAttempts = 0;
    bool m_currentReachedReady = false;
    // Disconnects begun so far: a record remembered once its device is up is not written
    // after a disconnect that began meanwhile (which removed it).
    int m_disconnects = 0;
    QTimer m_retryTimer;
};

}  // namespace tavik
