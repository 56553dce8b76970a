/*
 * Joins two flows that meet in the answers stream: handlePacket sorts what arrives, and
 * sendServerCommand emits encoded bytes and suspends until an "Answer" is published there. Data
 * and event records go to streams of their own and do not complete a waiting command. The lane
 * queries build on sendServerCommand and check the answer's status before decoding its list.
 */
#include "protocol/secondary_et_transport_controller.h"

#include "core/completer.h"
#include "core/failures.h"
#include "core/logging.h"
#include "protocol/lane_json_fields.h"

namespace tavik {

namespace {

// An absent status, one that is not a string and one in other letter case, such as "OK", all count
// as not ok.
bool statusOk(const nlohmann::json& answer) {
    const auto it = answer.find("Status");
    return it != answer.end() && it->is_string() && it->get_ref<const std::string&>() == "Ok";
}

}  // namespace

SecondaryEtTransportController::SecondaryEtTransportController(QObject* parent)
    : TransportController(parent) {}

void SecondaryEtTransportController::handlePacket(const DeviceDataPacketPtr& packet) {
    const auto* json = dynamic_cast<const JsonDeviceDataPacket*>(packet.get());
    if (!json) {
        throw ArgumentError("SecondaryEtTransportController supports only JsonDeviceDataPacket");
    }
    const nlohmann::json& message = json->object();
    // A message that is not a JSON object takes the same path as an object without "Type".
    const auto typeIt = message.is_object() ? message.find("Type") : message.end();
    if (typeIt == message.end() || !typeIt->is_string()) {
        qCWarning(lcProtocol).noquote()
            << "Dropping a lane message without a string \"Type\": " + jsonText(message);
        return;
    }
    const std::string& type = typeIt->get_ref<const std::string&>();
    if (type == "Answer") {
        m_answers.emit(packet);
    } else if (type == "Data") {
        // The record is declared outside the try block so that emit can stay outside it too. Only
        // a decoding Failure is then logged as an unsupported packet; one raised by emit would
        // pass on to the caller.
        std::optional<LaneDataRecord> record;
        try {
            record = decodeLaneData(message);
        } catch (const Failure& failure) {
            qCWarning(lcProtocol).noquote() << "Unsupported data packet: " + jsonText(message);
            qCDebug(lcProtocol).noquote() << failure.text();
            return;
        }
        m_data.emit(*record);
    } else if (type == "Event") {
        std::optional<LaneEventRecord> record;
        try {
            record = decodeLaneEvent(message);
        } catch (const Failure& failure) {
            qCWarning(lcProtocol).noquote() << "Unsupported event packet: " + jsonText(message);
            qCDebug(lcProtocol).noquote() << failure.text();
            return;
        }
        m_events.emit(*record);
    } else {
        qCDebug(lcProtocol).noquote()
            << "unknown packet type " + QString::fromStdString(type) + QLatin1Char(' ');
    }
}

QCoro::Task<void> SecondaryEtTransportController::initialize() {
    co_return;
}

QCoro::Task<void> SecondaryEtTransportController::close() {
    co_return;
}

QCoro::Task<JsonPacketPtr> SecondaryEtTransportController::sendServerCommand(
    ServerCommand command) {
    // Checked first, so that an unwired transport fails at once instead of after the timeout.
    if (!m_outgoing.hasListener()) {
        throw TransportNotConnected();
    }
    qCDebug(lcProtocol).noquote() << "Sending request to transport: " + command.toString();

    // Listen before sending, in the same step, so an answer cannot slip past.
    Completer<DeviceDataPacketPtr> answer;
    // The lambda captures a copy of answer, so the wait relies on copies of a Completer sharing
    // one result.
    Subscription listening = m_answers.listen(
        [answer](const DeviceDataPacketPtr& packet) mutable { answer.complete(packet); });
    // Three things can end the wait: an answer, the end of the connection or the timeout. Without
    // this listener a lost connection would show only as a timeout.
    Subscription abandoning = m_connectionOver.listen(
        [answer](bool) mutable { answer.failWith(TransportNotConnected()); });
    // The timer is set before the bytes go out, so the 1000 msec include the time that emit takes.
    answer.failAfter(kServerCommandTimeout, [] {
        return std::make_exception_ptr(TimeoutFailure(
            QStringLiteral("ServerCommand timed out %1 msec").arg(kServerCommandTimeout.count())));
    });
    m_outgoing.emit(command.encode());

    DeviceDataPacketPtr packet;
    try {
        packet = co_await answer;
    } catch (const TimeoutFailure& failure) {
        qCDebug(lcProtocol).noquote() << failure.text();
        throw;
    }
    listening.cancel();

    // Only the dispatch above publishes answers, always JSON ones.
    auto reply = std::static_pointer_cast<const JsonDeviceDataPacket>(packet);
    // This reference points into the packet, which reply keeps alive until the coroutine ends.
    const nlohmann::json& message = reply->object();
    const auto cmdIt = message.find("Cmd");
    const bool sameCommand =
        cmdIt != message.end() && cmdIt->is_string() &&
        QString::fromStdString(cmdIt->get_ref<const std::string&>()) == command.name();
    if (!sameCommand) {
        qCDebug(lcProtocol).noquote() << "invalid answer to request " + valueText(message, "Cmd") +
                                             "expected " + command.name();
    }
    co_return reply;
}

QCoro::Task<std::optional<std::vector<LaneInfo>>> SecondaryEtTransportController::getAllLanes() {
    const JsonPacketPtr answer = co_await sendServerCommand(ServerCommand::listAllLanes());
    // The status comes first, so a refused request gives no value rather than a decoding failure
    // over a lane list it may not carry.
    if (!statusOk(answer->object())) {
        qCDebug(lcProtocol).noquote()
            << "getAllLanes returned status: " + valueText(answer->object(), "Status");
        co_return std::nullopt;
    }
    co_return decodeLaneList(answer->object());
}

QCoro::Task<std::optional<LaneInfo>> SecondaryEtTransportController::getSingleLane(
    std::int64_t lane) {
    const JsonPacketPtr answer = co_await sendServerCommand(ServerCommand::listOneLane(lane));
    if (!statusOk(answer->object())) {
        qCDebug(lcProtocol).noquote()
            << "getSingleLane returned status: " + valueText(answer->object(), "Status");
        co_return std::nullopt;
    }
    std::vector<LaneInfo> lanes = decodeLaneList(answer->object());
    // front() on an empty vector is undefined, so this check must come before the return.
    if (lanes.empty()) {
        throw NoElementError();
    }
    // The entry can be moved because lanes is local and ends here; further entries are dropped
    // with it.
    co_return std::move(lanes.front());
}

}  // namespace tavik
