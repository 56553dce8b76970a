/*
 * Adapts a device to the interface through which the discovery aggregator makes targets blink. The
 * factory builds a UDP device and wraps it; the wrapper forwards each operation to it.
 * blinkBacklightThrough enters from the other side, handing a searched record to the aggregator.
 */
#include "devices/blink_connection.h"

#include "core/failures.h"
#include "devices/create_device.h"
#include "devices/et_tavik_device.h"

namespace tavik {

namespace {

class BlinkConnection final : public BlinkDevice {
public:
    explicit BlinkConnection(TavikDevicePtr device) : m_device(std::move(device)) {}

    [[nodiscard]] bool isConnected() const override {
        return m_device->status() == DeviceStatus::connected;
    }
    [[nodiscard]] Subscription watchStatus() override {
        // The observer ignores the status; the returned subscription is what matters, since the
        // stream counts as observed only while the caller holds it.
        return m_device->statusStream().observe([](DeviceStatus) {});
    }
    [[nodiscard]] QCoro::Task<void> connect() override {
        // This copy lives in the coroutine frame, so the await does not depend on m_device still
        // being there.
        const TavikDevicePtr device = m_device;
        co_await device->connect();
    }
    [[nodiscard]] QCoro::Task<void> blinkBacklight() override {
        const TavikDevicePtr device = m_device;
        // Any other kind of device completes the task without doing anything.
        if (auto* target = dynamic_cast<EtTavikDevice*>(device.get())) {
            co_await target->blinkBacklight();
        }
    }
    [[nodiscard]] QCoro::Task<void> disconnect() override {
        const TavikDevicePtr device = m_device;
        co_await device->disconnect();
    }

private:
    TavikDevicePtr m_device;
};

}  // namespace

BlinkDeviceFactory makeBlinkDeviceFactory(AppDiagnostics* diagnostics) {
    // diagnostics is captured as a plain pointer and must stay valid for as long as the factory
    // may be called.
    return [diagnostics](const IpDeviceInfo& info) -> std::shared_ptr<BlinkDevice> {
        return std::make_shared<BlinkConnection>(
            createDevice(info, TavikDeviceNetworkTransportType::udp, diagnostics));
    };
}

QCoro::Task<void> blinkBacklightThrough(DiscoveryAggregator& discovery, TavikDeviceInfo record) {
    // Points into record, which is taken by value and so lives in the coroutine frame until the
    // await below has finished.
    const auto* searched = std::get_if<IpDeviceInfo>(&record);
    if (!searched) {
        // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the
        // call itself.
        throw ArgumentError("Only a searched target can blink its backlight");
    }
    co_await discovery.blinkBacklight(*searched);
}

}  // namespace tavik
