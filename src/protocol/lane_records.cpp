/*
 * Turns lane-server JSON messages into typed records, and a shot record into the event that the
 * session takes. The top-level decoders first read the written name under "Data" or "Event", and
 * that name decides which further keys are required. Failures leave as exceptions, so a caller
 * gets a fully decoded record or none. toScoredShotEvent runs later, on a finished record, and
 * fills in what the message left out.
 */
#include "protocol/lane_records.h"

#include <charconv>
#include <limits>
#include <string>

#include "core/failures.h"
#include "core/logging.h"
#include "protocol/lane_info.h"
#include "protocol/lane_json_fields.h"

namespace tavik {

namespace {

using nlohmann::json;

// QString::number writes six significant digits by default, so 12.3456789 appears as 12.3457. The
// text is for reading, not for getting the exact value back.
QString optionalText(const std::optional<double>& value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

// The score the lane server writes as two integers: the text of "I", a point
// and the text of "D", read as a floating-point number (10 and 4 give 10.4).
// "I" is read as a 32-bit integer, so that the session can floor and sum the
// scores of any number of shots in 64-bit integers.
double scoreFromParts(std::int32_t integerPart, std::int64_t decimalPart) {
    // Joining the parts as text puts the digits of "D" straight after the point, however many
    // there are: 10 and 25 give 10.25. Dividing by ten would fit a single digit only.
    const std::string text = std::to_string(integerPart) + "." + std::to_string(decimalPart);
    double score = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, score);
    // from_chars reports success even when it stops early: of "10.-4" it reads 10 and leaves "-4".
    // Only the comparison of stop with end shows that the text was not used up.
    if (error != std::errc() || stop != end) {
        // A negative "D" gives a text such as "10.-4".
        throw FormatError(QStringLiteral("score ") + QString::fromStdString(text) +
                          QStringLiteral(" is not a number"));
    }
    return score;
}

LaneShotRecord decodeShot(const json& message) {
    LaneShotRecord shot;
    // Without "Value" the shot is still decoded, with score and innerTen left empty.
    if (const json* value = optionalObject(message, "Value")) {
        const auto integerPart = optionalInt32(*value, "I");
        const auto decimalPart = optionalInt(*value, "D");
        const auto innerTen = optionalInt(*value, "X");
        // One part alone gives no score. Both have been read by now, so a wrong type in either one
        // rejects the message even when the other is absent.
        if (integerPart && decimalPart) {
            shot.score = scoreFromParts(*integerPart, *decimalPart);
        }
        if (innerTen) {
            // Any integer other than 0 counts as an inner ten; 0 gives false, which differs from
            // an absent mark.
            shot.innerTen = *innerTen != 0;
        }
    }
    shot.time = requireInt(message, "Time");
    (void)requireInt(message, "Relay");
    (void)requireInt(message, "Phase");
    const std::int64_t index = requireInt(message, "Index");
    // "Index" counts from 0 and the shot number from 1, so Index 4 becomes shot 5. The largest
    // 64-bit value must be refused before the addition, because signed overflow is undefined
    // behaviour.
    if (index == std::numeric_limits<std::int64_t>::max()) {
        throw FormatError(QStringLiteral("Index is out of range"));
    }
    shot.number = index + 1;
    shot.lane = requireInt(message, "Lane");
    (void)optionalBool(message, "Valid");
    (void)optionalBool(message, "Miss");
    // This "X" is a coordinate at the top level of the message, unlike the inner-ten mark "X"
    // inside "Value".
    shot.x = optionalNumber(message, "X");
    shot.y = optionalNumber(message, "Y");
    shot.direction = optionalInt(message, "Direction");
    return shot;
}

LaneSessionRecord decodeSession(const json& message) {
    const QString name = requireString(message, "Operation");
    const auto operation = sessionOperationTypeFromWire(name);
    if (!operation) {
        throw ArgumentError(QStringLiteral("unknown session operation ") + name);
    }
    LaneSessionRecord record;
    record.operation = *operation;
    // The lane is required for every operation, so it is read before the switch.
    record.lane = requireInt(message, "Lane");
    switch (*operation) {
        case SessionOperationType::match:
        case SessionOperationType::sighting:
            break;
        case SessionOperationType::relayStart:
            (void)requireInt(message, "Relay");
            break;
        // The bib stands in the message itself, the two names in the nested "Shooter" object. All
        // three are required.
        case SessionOperationType::setBib: {
            record.bib = requireInt(message, "Bib");
            const json& shooter = requireObject(message, "Shooter");
            record.name = requireString(shooter, "Name");
            record.surname = requireString(shooter, "Surname");
            break;
        }
    }
    return record;
}

}  // namespace

QString LaneShotRecord::toString() const {
    return QStringLiteral(
               "LaneShotRecord(number: %1, time: %2, x: %3, y: %4, score: %5, innerTen: %6, "
               "direction: %7)")
        .arg(number)
        .arg(time)
        .arg(optionalText(x), optionalText(y), optionalText(score),
             innerTen ? (*innerTen ? QStringLiteral("true") : QStringLiteral("false"))
                      : QStringLiteral("null"),
             direction ? QString::number(*direction) : QStringLiteral("null"));
}

LaneDataRecord decodeLaneData(const json& message) {
    const QString name = requireString(message, "Data");
    const auto type = serverDataPacketTypeFromWire(name);
    if (!type) {
        throw ArgumentError(QStringLiteral("unknown data type ") + name);
    }
    // Unknown names were rejected above and the enumeration has two values, so whatever is not a
    // shot here is a session.
    if (*type == ServerDataPacketType::shot) {
        return decodeShot(message);
    }
    return decodeSession(message);
}

LaneEventRecord decodeLaneEvent(const json& message) {
    const QString name = requireString(message, "Event");
    const auto kind = serverEventPacketTypeFromWire(name);
    if (!kind) {
        throw ArgumentError(QStringLiteral("unknown event ") + name);
    }
    LaneEventRecord record;
    record.kind = *kind;
    record.lane = requireInt(message, "Lane");
    switch (*kind) {
        case ServerEventPacketType::connect:
        case ServerEventPacketType::disconnect:
            (void)decodeConnectedDevice(requireObject(message, "Device"));
            break;
        case ServerEventPacketType::setTarget: {
            const json& target = requireObject(message, "Target");
            record.targetUuid = requireString(target, "Uuid");
            (void)requireString(target, "Tag");
            (void)requireInt(target, "Distance");
            break;
        }
    }
    return record;
}

ScoredShotEvent toScoredShotEvent(const LaneShotRecord& record) {
    ScoredShotEvent event;
    event.x = record.x.value_or(0.0);
    event.y = record.y.value_or(0.0);
    event.time = record.time;
    event.score = record.score.value_or(0.0);
    event.number = record.number;
    event.innerTen = record.innerTen.value_or(false);
    const std::int64_t index = record.direction.value_or(0);
    // The range is checked before the cast, so an index without an enumerator never becomes a
    // ShotDirection. With nine directions 0 to 8 pass, while -1 and 9 take the warning branch. An
    // absent direction was replaced by 0 and passes without a warning.
    if (index >= 0 && index < kShotDirectionCount) {
        event.direction = static_cast<ShotDirection>(index);
    } else {
        qCWarning(lcProtocol).noquote() << "Shot " + QString::number(record.number) +
                                               " has direction " + QString::number(index) +
                                               ", not one of the nine directions; shown as center";
        event.direction = ShotDirection::center;
    }
    return event;
}

}  // namespace tavik
