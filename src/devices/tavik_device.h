#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "core/observable_value.h"
#include "core/subscription.h"
#include "devices/device_status.h"
#include "discovery/device_info.h"
#include "transport/device_transport.h"
#include "transport/transport_controller.h"

namespace tavik {

class AppDiagnostics;

// The program's handle on one connection to one device: owns the transport and the
// controller, wires them on connect and publishes the connection's status. Callers create
// it, observe its status (and its shot and event streams), then connect and initialize;
// later close (optional) and disconnect. A device is not reused after disconnect.
//
// Every status change goes through one setter that writes "status <name>" to the devices
// log and publishes only changes.
class TavikDevice : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{5000};

    ~TavikDevice() override;

    // The current status at once, then every change; disconnected at creation.
    [[nodiscard]] ObservableValue<DeviceStatus>& statusStream() { return m_statusStream; }
    [[nodiscard]] DeviceStatus status() const { return m_status; }
    // The record the device was made from; never changes.
    [[nodiscard]] ObservableValue<TavikDeviceInfo>& info() { return m_info; }
    [[nodiscard]] const TavikDeviceInfo& record() const { return m_info.value(); }
    [[nodiscard]] QString name() const { return nameOf(m_info.value()); }

    // Completes when the transport is connected. A ConnectionFailure leaves the device
    // disconnected without subscriptions and reaches the caller; other failures leave the
    // status as it is.
    QCoro::Task<void> connect();
    // The protocol start-up; does nothing once a disconnect has begun. A failure reaches the
    // caller and leaves the status where it stopped.
    virtual QCoro::Task<void> initialize();
    // Shuts the protocol down (the device is disconnecting from then on).
    QCoro::Task<void> close();
    // Closes the transport; the device ends disconnected.
    virtual QCoro::Task<void> disconnect();

    [[nodiscard]] DeviceTransport& transport() { return *m_transport; }
    [[nodiscard]] TransportController& controller() { return *m_controller; }

protected:
    TavikDevice(TavikDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                std::unique_ptr<TransportController> controller, AppDiagnostics* diagnostics);

    void setStatus(DeviceStatus status);
    // A close or disconnect has begun, or the connection is gone.
    [[nodiscard]] bool disconnectBegun() const;
    void cancelSubscriptions();
    // The connection is over, whichever way: unwire, report disconnected, fail waiting requests.
    void endConnection();

private:
    void rememberForDiagnostics();

    std::unique_ptr<DeviceTransport> m_transport;
    std::unique_ptr<TransportController> m_controller;
    AppDiagnostics* m_diagnostics;
    DeviceStatus m_status = DeviceStatus::disconnected;
    ObservableValue<DeviceStatus> m_statusStream{DeviceStatus::disconnected};
    ObservableValue<TavikDeviceInfo> m_info;
    // The wiring of transport and controller, made by connect.
    std::vector<Subscription> m_subscriptions;
};

using TavikDevicePtr = std::shared_ptr<TavikDevice>;

}  // namespace tavik
