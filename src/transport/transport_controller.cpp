#include "transport/transport_controller.h"

#include <QPointer>

#include "transport/device_transport.h"

namespace tavik {

std::vector<Subscription> wireTransport(DeviceTransport& transport,
                                        TransportController& controller) {
    QPointer<TransportController> target(&controller);
    QPointer<DeviceTransport> sender(&transport);
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(transport.packets().listen([target](const DeviceDataPacketPtr& packet) {
        if (target) {
            target->handlePacket(packet);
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
