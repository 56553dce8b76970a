#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tavik {

// What a lane server asks of the session, in the lane protocol's terms: match, relay start,
// target and bib.
enum class SessionControlEventType { match, newSession, setTarget, setShooterData };

// The value name, e.g. "setTarget".
[[nodiscard]] inline QString controlEventTypeName(SessionControlEventType type) {
    static constexpr std::array<std::string_view, 4> names{"match", "newSession", "setTarget",
                                                           "setShooterData"};
    const std::string_view name = names.at(static_cast<std::size_t>(type));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "SessionControlEventType." followed by the value name.
[[nodiscard]] inline QString controlEventTypeText(SessionControlEventType type) {
    return QStringLiteral("SessionControlEventType.") + controlEventTypeName(type);
}

// One session control event. Only the fields of its type carry meaning: the target uuid for
// setTarget, the shooter number and name for setShooterData.
struct SessionControlEvent {
    SessionControlEventType type = SessionControlEventType::match;
    QString targetUuid;
    std::int64_t shooterNumber = 0;
    QString shooterName;

    [[nodiscard]] static SessionControlEvent match() {
        return {SessionControlEventType::match, {}, 0, {}};
    }
    [[nodiscard]] static SessionControlEvent newSession() {
        return {SessionControlEventType::newSession, {}, 0, {}};
    }
    [[nodiscard]] static SessionControlEvent setTarget(QString uuid) {
        return {SessionControlEventType::setTarget, std::move(uuid), 0, {}};
    }
    [[nodiscard]] static SessionControlEvent setShooterData(std::int64_t number, QString name) {
        return {SessionControlEventType::setShooterData, {}, number, std::move(name)};
    }

    friend bool operator==(const SessionControlEvent&, const SessionControlEvent&) = default;
};

}  // namespace tavik
