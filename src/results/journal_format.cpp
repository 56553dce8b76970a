#include "results/journal_format.h"

#include <QCryptographicHash>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/failures.h"
#include "core/json_input.h"
#include "core/overloaded.h"

namespace tavik {

namespace {

using Json = nlohmann::ordered_json;

// The tail every line ends with: ,"hash":"<64 hex digits>"} and the newline.
constexpr std::string_view kHashKey = ",\"hash\":\"";
constexpr std::size_t kHashDigits = 64;
constexpr std::size_t kHashTail = kHashKey.size() + kHashDigits + 2;  // the quote and the brace

std::string chainedHash(std::string_view previousHash, std::string_view body) {
    QCryptographicHash sha(QCryptographicHash::Sha256);
    sha.addData(QByteArrayView(previousHash.data(), static_cast<qsizetype>(previousHash.size())));
    sha.addData(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
    return sha.result().toHex().toStdString();
}

// JSON has no NaN or infinity: a position a target could not measure is written as null.
Json number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

double numberOf(const Json& value) {
    return value.is_number() ? value.get<double>() : std::nan("");
}

Json text(const QString& value) {
    return value.toStdString();
}

QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

Json optionalText(const std::optional<QString>& value) {
    return value ? text(*value) : Json(nullptr);
}

std::optional<QString> optionalTextOf(const Json& value) {
    return value.is_string() ? std::optional(textOf(value)) : std::nullopt;
}

Json optionalInteger(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

std::optional<std::int64_t> optionalIntegerOf(const Json& value) {
    return jsonIntegerValue<std::int64_t>(value, JsonFraction::refuse);
}

std::int64_t integerOf(const Json& value) {
    return optionalIntegerOf(value).value_or(0);
}

QString directionName(ShotDirection value) {
    return directionText(value).section(QLatin1Char('.'), 1);
}

ShotDirection directionOf(const Json& value) {
    const QString name = textOf(value);
    for (int i = 0; i < kShotDirectionCount; ++i) {
        if (directionName(static_cast<ShotDirection>(i)) == name) {
            return static_cast<ShotDirection>(i);
        }
    }
    return ShotDirection::center;
}

Json toJson(const JournalEvent& event) {
    return std::visit(
        Overloaded{
            [](const JournalSessionStart& e) {
                return Json{{"type", "start"},
                            {"version", 1},
                            {"startedAt", e.startedAt},
                            {"targetUuid", text(e.targetUuid)},
                            {"face", text(e.faceName)},
                            {"device", text(e.device)},
                            {"shooterName", optionalText(e.shooterName)},
                            {"shooterNumber", optionalInteger(e.shooterNumber)}};
            },
            [](const JournalShot& e) {
                const Shot& s = e.shot;
                return Json{{"type", "shot"},
                            {"series", e.seriesIndex},
                            {"match", e.matchSeries},
                            {"number", s.number},
                            {"time", s.time},
                            {"x", number(s.x)},
                            {"y", number(s.y)},
                            {"score", number(s.score)},
                            {"innerTen", s.innerTen},
                            {"direction", text(directionName(s.direction))},
                            {"caliber", number(s.caliber)}};
            },
            [](const JournalMatchStart& e) {
                return Json{{"type", "match"}, {"at", e.at}, {"series", e.seriesIndex}};
            },
            [](const JournalShooterChange& e) {
                return Json{{"type", "shooter"},
                            {"at", e.at},
                            {"shooterName", optionalText(e.shooterName)},
                            {"shooterNumber", optionalInteger(e.shooterNumber)}};
            },
            [](const JournalSessionEnd& e) {
                return Json{{"type", "end"}, {"at", e.at}};
            },
        },
        event);
}

std::optional<JournalEvent> fromJson(const Json& line) {
    if (!line.is_object()) {
        return std::nullopt;
    }
    const std::string type = line.value("type", std::string());
    const auto at = [&line] { return integerOf(line.value("at", Json())); };
    if (type == "start") {
        return JournalSessionStart{integerOf(line.value("startedAt", Json())),
                                   textOf(line.value("targetUuid", Json())),
                                   textOf(line.value("face", Json())),
                                   textOf(line.value("device", Json())),
                                   optionalTextOf(line.value("shooterName", Json())),
                                   optionalIntegerOf(line.value("shooterNumber", Json()))};
    }
    if (type == "shot") {
        Shot shot;
        shot.number = integerOf(line.value("number", Json()));
        shot.time = integerOf(line.value("time", Json()));
        shot.x = numberOf(line.value("x", Json()));
        shot.y = numberOf(line.value("y", Json()));
        shot.score = numberOf(line.value("score", Json()));
        shot.innerTen = line.value("innerTen", false);
        shot.direction = directionOf(line.value("direction", Json()));
        shot.caliber = numberOf(line.value("caliber", Json()));
        return JournalShot{integerOf(line.value("series", Json())), line.value("match", false),
                           shot};
    }
    if (type == "match") {
        return JournalMatchStart{at(), integerOf(line.value("series", Json()))};
    }
    if (type == "shooter") {
        return JournalShooterChange{at(), optionalTextOf(line.value("shooterName", Json())),
                                    optionalIntegerOf(line.value("shooterNumber", Json()))};
    }
    if (type == "end") {
        return JournalSessionEnd{at()};
    }
    return std::nullopt;
}

bool isHex(std::string_view digits) {
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string journalLine(const JournalEvent& event, std::string_view previousHash,
                        std::string& hash) {
    // Names come from devices and people: text that is not valid UTF-8 is written with
    // replacement characters rather than lost with its line.
    const std::string body = toJson(event).dump(-1, ' ', false, Json::error_handler_t::replace);
    hash = chainedHash(previousHash, body);
    // The body is an object, so it ends with its closing brace; the hash goes before it.
    std::string line = body.substr(0, body.size() - 1);
    line += kHashKey;
    line += hash;
    line += "\"}\n";
    return line;
}

JournalEvents parseJournal(std::string_view text) {
    JournalEvents result;
    std::string previousHash;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // The write of the last line did not finish; what came of it is not a line.
            result.tornTail = true;
            break;
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        // Split off the hash; a line without one is not the program's.
        if (line.size() < kHashTail + 2 ||
            line.substr(line.size() - kHashTail, kHashKey.size()) != kHashKey ||
            line.substr(line.size() - 2) != "\"}") {
            result.edited = true;
            continue;
        }
        const std::string_view stated = line.substr(line.size() - kHashDigits - 2, kHashDigits);
        std::string body(line.substr(0, line.size() - kHashTail));
        body += '}';
        if (!isHex(stated) || chainedHash(previousHash, body) != stated) {
            result.edited = true;
        }
        // Chain on from the stated hash, so one changed line is found once and the lines
        // after it still read as written.
        previousHash = std::string(stated);

        std::optional<JournalEvent> event;
        try {
            event = fromJson(parseOrderedJsonInput(body, "journal line"));
        } catch (const FormatError&) {
            // Refused by the parser: counted as an edit below.
        }
        if (!event) {
            result.edited = true;
            continue;
        }
        result.events.push_back(std::move(*event));
    }
    return result;
}

}  // namespace tavik
