/*
 * Holds what transports share whatever their socket type: the endpoint and its trace text, and the
 * delivery of each message to the listeners of m_packets.
 */
#include "transport/device_transport.h"

#include <QPointer>
#include <exception>

#include "core/failures.h"
#include "core/logging.h"

namespace tavik {

DeviceTransport::DeviceTransport(QHostAddress host, quint16 port, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port) {}

DeviceTransport::~DeviceTransport() = default;

QString DeviceTransport::endpointText() const {
    return m_host.toString() + QLatin1Char(':') + QString::number(m_port);
}

void DeviceTransport::logConnected(const QHostAddress& shown) const {
    qCDebug(lcTransport).noquote()
        << "Connected to " + shown.toString() + QLatin1Char(':') + QString::number(m_port);
}

bool DeviceTransport::publish(const DeviceDataPacketPtr& packet) {
    // A listener may delete this transport while emit runs; the guard then turns null.
    QPointer<DeviceTransport> self(this);
    try {
        m_packets.emit(packet);
    } catch (const std::exception& error) {
        // A listener that cannot handle a message must not break the socket's
        // event handler; the message is dropped.
        qCWarning(lcTransport).noquote()
            << "Dropped a message that its listener refused:" << QString::fromUtf8(error.what());
    }
    // Still true after a refused message. On false the caller must return without touching a
    // member.
    return !self.isNull();
}

}  // namespace tavik
