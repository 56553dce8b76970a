/*
 * Turns the messages of one lane into a device status, scored shots and session control events.
 * Two subscriptions taken at construction feed onEvent and onData, and both drop what belongs to
 * another lane before acting on it. The status has two sources, the query made by initialize and
 * the lane's own events, so the order of steps in initialize matters.
 */
#include "devices/secondary_et_tavik_device.h"

#include <QPointer>
#include <variant>

#include "core/logging.h"
#include "protocol/lane_info.h"

namespace tavik {

SecondaryEtTavikDevice::SecondaryEtTavikDevice(TavikDeviceInfo info,
                                               std::unique_ptr<DeviceTransport> transport,
                                               std::unique_ptr<LaneTransportController> controller,
                                               AppDiagnostics* diagnostics)
    : TavikDevice(std::move(info), std::move(transport), std::move(controller), diagnostics),
      m_laneController(static_cast<LaneTransportController*>(&this->controller())) {
    // Listening starts at construction, so lane events that arrive while initialize is still
    // waiting are already handled.
    m_eventSubscription =
        m_laneController->events().listen([this](const LaneEventRecord& event) { onEvent(event); });
    m_dataSubscription =
        m_laneController->data().listen([this](const LaneDataRecord& record) { onData(record); });
}

SecondaryEtTavikDevice::~SecondaryEtTavikDevice() {
    // The handlers capture a bare this, so they are cancelled while the members they use still
    // exist.
    m_eventSubscription.cancel();
    m_dataSubscription.cancel();
}

bool SecondaryEtTavikDevice::isOwnLane(std::int64_t named, const QString& what) const {
    if (named == lane()) {
        return true;
    }
    // The server may send every lane's messages down one connection: another lane's shot
    // must not reach this lane's session, nor its target's state this lane's status.
    qCDebug(lcDevices).noquote() << "Dropping " + what + " of lane " + QString::number(named) +
                                        " on lane " + QString::number(lane());
    return false;
}

void SecondaryEtTavikDevice::onEvent(const LaneEventRecord& event) {
    if (!isOwnLane(event.lane, toString(event.kind))) {
        return;
    }
    // Connect and disconnect tell of the lane's target at the server, not of this device's own
    // connection, which stays up in both cases.
    switch (event.kind) {
        case ServerEventPacketType::connect:
            setStatus(DeviceStatus::ready);
            break;
        case ServerEventPacketType::disconnect:
            setStatus(DeviceStatus::connectedNotReady);
            break;
        case ServerEventPacketType::setTarget:
            m_controlEvents.emit(SessionControlEvent::setTarget(event.targetUuid));
            break;
    }
}

void SecondaryEtTavikDevice::onData(const LaneDataRecord& record) {
    if (const auto* shot = std::get_if<LaneShotRecord>(&record)) {
        if (!isOwnLane(shot->lane, shot->toString())) {
            return;
        }
        if (m_shotEvents.hasListener()) {
            m_shotEvents.emit(toScoredShotEvent(*shot));
        } else {
            qCDebug(lcDevices).noquote()
                << "Lane shot without listener dropped: " + shot->toString();
        }
        return;
    }
    // Whatever is not a shot must be a session record here: std::get throws on a third kind, which
    // would need its own branch above.
    const auto& session = std::get<LaneSessionRecord>(record);
    if (isOwnLane(session.lane, toString(session.operation))) {
        onSession(session);
    }
}

void SecondaryEtTavikDevice::onSession(const LaneSessionRecord& record) {
    switch (record.operation) {
        case SessionOperationType::match:
            m_controlEvents.emit(SessionControlEvent::match());
            break;
        case SessionOperationType::relayStart:
            m_controlEvents.emit(SessionControlEvent::newSession());
            break;
        case SessionOperationType::setBib:
            // The surname goes first: surname "B" and name "A" give "B A".
            m_controlEvents.emit(SessionControlEvent::setShooterData(
                record.bib, record.surname + QLatin1Char(' ') + record.name));
            break;
        // Sighting is accepted but raises no control event.
        case SessionOperationType::sighting:
            break;
    }
}

QCoro::Task<void> SecondaryEtTavikDevice::initialize() {
    if (disconnectBegun()) {
        co_return;
    }
    // Becomes null if the device is destroyed during an await, so it is tested after each one
    // before a member is touched.
    QPointer<SecondaryEtTavikDevice> self(this);
    LaneTransportController* controller = m_laneController;
    const std::int64_t laneNumber = controller->lane();
    setStatus(DeviceStatus::initializing);
    co_await controller->initialize();
    if (!self || self->disconnectBegun()) {
        co_return;
    }
    // Set before the query: a Connect event arriving meanwhile may already raise the status to
    // ready, and an answer that is not ready does not lower it again.
    setStatus(DeviceStatus::connectedNotReady);
    const std::optional<LaneInfo> lane = co_await controller->getSingleLane(laneNumber);
    if (!self || self->disconnectBegun()) {
        co_return;
    }
    // Otherwise the lane's Connect event moves it later.
    if (lane && laneTargetReady(*lane)) {
        setStatus(DeviceStatus::ready);
    }
}

QCoro::Task<void> SecondaryEtTavikDevice::disconnect() {
    // A lane event handled while the transport closes would overwrite the disconnecting status.
    // The subscriptions are made only in the constructor, so the device hears nothing from its
    // lane after this.
    m_eventSubscription.cancel();
    m_dataSubscription.cancel();
    co_await TavikDevice::disconnect();
}

}  // namespace tavik
