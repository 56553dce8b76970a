#include "devices/tavik_device.h"

#include <QPointer>

#include "core/app_diagnostics.h"
#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

TavikDevice::TavikDevice(TavikDeviceInfo info, std::unique_ptr<DeviceTransport> transport,
                         std::unique_ptr<TransportController> controller,
                         AppDiagnostics* diagnostics)
    : m_transport(std::move(transport)),
      m_controller(std::move(controller)),
      m_diagnostics(diagnostics),
      m_info(std::move(info)) {}

TavikDevice::~TavikDevice() {
    cancelSubscriptions();
}

void TavikDevice::setStatus(DeviceStatus status) {
    qCDebug(lcDevices).noquote() << QStringLiteral("status ") + deviceStatusName(status);
    if (status == m_status) {
        return;
    }
    m_status = status;
    m_statusStream.set(status);
}

bool TavikDevice::disconnectBegun() const {
    return m_status == DeviceStatus::disconnecting || m_status == DeviceStatus::disconnected;
}

void TavikDevice::cancelSubscriptions() {
    std::vector<Subscription> subscriptions = std::exchange(m_subscriptions, {});
    for (Subscription& subscription : subscriptions) {
        subscription.cancel();
    }
}

void TavikDevice::rememberForDiagnostics() {
    const auto* searched = std::get_if<IpDeviceInfo>(&m_info.value());
    if (!searched || !m_diagnostics) {
        return;
    }
    DiagnosticDeviceInfo info;
    info.firmwareVersion = searched->firmwareVersion;
    info.serialNumber = searched->serialNumber;
    if (searched->laneNum) {
        info.laneNum = *searched->laneNum;
    }
    m_diagnostics->setLastDeviceInfo(std::move(info));
}

QCoro::Task<void> TavikDevice::connect() {
    QPointer<TavikDevice> self(this);
    setStatus(DeviceStatus::connecting);
    // A device connected twice must not wire its controller twice.
    cancelSubscriptions();
    for (Subscription& subscription : wireTransport(*m_transport, *m_controller)) {
        m_subscriptions.push_back(std::move(subscription));
    }
    rememberForDiagnostics();

    auto onConnected = [self] {
        if (self) {
            self->setStatus(DeviceStatus::connected);
        }
    };
    auto onDisconnected = [self] {
        if (self) {
            self->endConnection();
        }
    };
    auto onError = [self](const QString&) {
        if (self) {
            self->setStatus(DeviceStatus::error);
        }
    };
    try {
        co_await m_transport->connect(std::move(onConnected), std::move(onDisconnected),
                                      std::move(onError), kConnectTimeout);
    } catch (const ConnectionFailure&) {
        if (self) {
            self->endConnection();
        }
        throw;
    }
}

QCoro::Task<void> TavikDevice::initialize() {
    if (disconnectBegun()) {
        co_return;
    }
    QPointer<TavikDevice> self(this);
    setStatus(DeviceStatus::initializing);
    co_await m_controller->initialize();
    // A disconnect that began meanwhile wins: a closed device never reports ready.
    if (!self || self->disconnectBegun()) {
        co_return;
    }
    setStatus(DeviceStatus::ready);
}

QCoro::Task<void> TavikDevice::close() {
    setStatus(DeviceStatus::disconnecting);
    co_await m_controller->close();
}

QCoro::Task<void> TavikDevice::disconnect() {
    QPointer<TavikDevice> self(this);
    setStatus(DeviceStatus::disconnecting);
    co_await m_transport->disconnect();
    if (!self) {
        co_return;
    }
    // Our own close reports no end of connection: end it here.
    endConnection();
}

void TavikDevice::endConnection() {
    QPointer<TavikDevice> self(this);
    // Unwired, a later request fails at once as not connected.
    cancelSubscriptions();
    setStatus(DeviceStatus::disconnected);
    // A request still waiting (a close the owner gave up on, a request sent on the lost
    // connection) gets no answer any more: it must not hold the device until its time-out.
    if (self) {
        m_controller->abandonRequests();
    }
}

}  // namespace tavik
