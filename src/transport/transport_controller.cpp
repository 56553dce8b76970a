/*
 * Links a transport and a controller in both directions through listeners that hold guarded
 * pointers, and leaves the lifetime of the link to whoever keeps the returned subscriptions.
 */
#include "transport/transport_controller.h"

#include <QPointer>

#include "core/failures.h"
#include "core/logging.h"
#include "transport/device_transport.h"

namespace tavik {

std::vector<Subscription> wireTransport(DeviceTransport& transport,
                                        TransportController& controller) {
    // A QPointer turns null when its object is destroyed, so a listener that outlives its target
    // does nothing.
    QPointer<TransportController> target(&controller);
    QPointer<DeviceTransport> sender(&transport);
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(transport.packets().listen([target](const DeviceDataPacketPtr& packet) {
        if (!target) {
            return;
        }
        // Only Failure and types derived from it stop here; other exceptions pass on to the
        // stream.
        try {
            target->handlePacket(packet);
        } catch (const Failure& failure) {
            // Runs inside the socket's event handler: log and drop, never throw.
            qCWarning(lcTransport).noquote()
                << "Dropped a message that the controller refused: " + failure.text();
        }
    }));
    subscriptions.push_back(controller.outgoingBytes().listen([sender](const QByteArray& bytes) {
        if (sender) {
            sender->send(bytes);
        }
    }));
    return subscriptions;
}

}  // namespace tavik
