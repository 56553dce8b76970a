#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/subscription.h"
#include "discovery/discovery_source.h"

namespace tavik {

// The short-lived connection to a target that the backlight blink opens. The
// device layer provides it (a target device over UDP); discovery only keeps it
// until discovery stops.
class BlinkDevice {
public:
    virtual ~BlinkDevice() = default;
    // True while the device's status is "connected".
    [[nodiscard]] virtual bool isConnected() const = 0;
    // Subscribes to the device's status with a listener that does nothing, which
    // keeps the status stream served while the connection lives.
    [[nodiscard]] virtual Subscription watchStatus() = 0;
    [[nodiscard]] virtual QCoro::Task<void> connect() = 0;
    // Does nothing for devices that cannot blink.
    [[nodiscard]] virtual QCoro::Task<void> blinkBacklight() = 0;
    [[nodiscard]] virtual QCoro::Task<void> disconnect() = 0;
};

// Builds the blink connection for a searched target; may throw.
using BlinkDeviceFactory = std::function<std::shared_ptr<BlinkDevice>(const IpDeviceInfo&)>;

// Merges the lists of the discovery sources into one list: earlier sources first,
// and of records that share a name the one of the earlier source wins. Runs while
// its own list is observed and stops the sources when the last observer leaves.
class DiscoveryAggregator : public QObject {
    Q_OBJECT
public:
    // The sources must outlive the aggregator. Without a blink factory the blink
    // fails with a not-implemented failure.
    explicit DiscoveryAggregator(std::vector<DiscoverySource*> sources,
                                 BlinkDeviceFactory blinkFactory = {}, QObject* parent = nullptr);
    ~DiscoveryAggregator() override;

    [[nodiscard]] ObservableValue<DeviceInfoList>& deviceList() { return m_deviceList; }
    [[nodiscard]] bool isRunning() const { return !m_sourceSubscriptions.empty(); }

    void setBlinkDeviceFactory(BlinkDeviceFactory factory) { m_blinkFactory = std::move(factory); }

    // Makes the target blink its backlight, opening (or reusing) a blink
    // connection that stays until discovery stops. Ignores records that cannot
    // blink; fails with "No valid udp port value" without a UDP port.
    [[nodiscard]] QCoro::Task<void> blinkBacklight(IpDeviceInfo info);

    // The blink tables by serial-number text.
    [[nodiscard]] std::map<QString, std::shared_ptr<BlinkDevice>>& blinkDevices() {
        return m_blinkDevices;
    }
    [[nodiscard]] std::map<QString, Subscription>& blinkSubscriptions() {
        return m_blinkSubscriptions;
    }

    // The merge rule on its own.
    [[nodiscard]] static DeviceInfoList merge(const std::vector<const DeviceInfoList*>& lists);

private:
    void start();
    QCoro::Task<void> stop();
    QCoro::Task<void> stopDetached();
    void remerge();

    std::vector<DiscoverySource*> m_sources;
    BlinkDeviceFactory m_blinkFactory;
    ObservableValue<DeviceInfoList> m_deviceList;
    std::vector<Subscription> m_sourceSubscriptions;
    std::map<QString, std::shared_ptr<BlinkDevice>> m_blinkDevices;
    std::map<QString, Subscription> m_blinkSubscriptions;
    quint64 m_generation = 0;
};

}  // namespace tavik
