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

Json text(const QString& value) {
    return value.toStdString();
}

Json optionalText(const std::optional<QString>& value) {
    return value ? text(*value) : Json(nullptr);
}

Json optionalInteger(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

QString directionName(ShotDirection value) {
    return directionText(value).section(QLatin1Char('.'), 1);
}

// ---- Reading: every member through the typed readers, every number within what the program
// ever writes. A line that breaks any of these is not the program's line.

// Wall-clock times: from the epoch to the end of the year 9999, so that every date made of
// them is valid.
constexpr std::int64_t kLatestTime = 253402300799999;
// Positions lie on the face; a hand-edited 1e300 would otherwise reach the painter's casts.
constexpr double kMaxPositionMm = 10000.0;
// Scores are tenths up to 10.9 on every face the program knows.
constexpr double kTopScore = 10.9;
// The widest bullet the program scores is far below this.
constexpr double kMaxCaliberMm = 100.0;
// Series and shot numbers grow by one per shot or series; a million is a year of shooting.
constexpr std::int64_t kMaxCount = 1'000'000'000;

const Json& member(const Json& line, std::string_view key) {
    return requireJsonMember(line, key);
}

std::int64_t timeOf(const Json& line, std::string_view key) {
    return readJsonInteger<std::int64_t>(member(line, key), key, 0, kLatestTime);
}

QString textOf(const Json& line, std::string_view key) {
    return QString::fromStdString(readJsonString(member(line, key), key));
}

std::optional<QString> optionalTextOf(const Json& line, std::string_view key) {
    const Json& value = member(line, key);
    return value.is_null() ? std::nullopt : std::optional(textOf(line, key));
}

std::optional<std::int64_t> optionalIntegerOf(const Json& line, std::string_view key) {
    const Json& value = member(line, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    return readJsonInteger<std::int64_t>(value, key);
}

// A position the target could not measure is written as null and reads as NaN.
double positionOf(const Json& line, std::string_view key) {
    const Json& value = member(line, key);
    return value.is_null() ? std::nan("")
                           : readJsonNumber(value, key, -kMaxPositionMm, kMaxPositionMm);
}

// A shot whose arrival is unknown has no such member, as in the lines written before the
// program kept the arrival: those lines stay as the program writes them today.
std::int64_t arrivalOf(const Json& line) {
    const auto found = line.find("arrivedAt");
    if (found == line.end()) {
        return 0;
    }
    return readJsonInteger<std::int64_t>(*found, "arrivedAt", 1, kLatestTime);
}

ShotDirection directionOf(const Json& line) {
    const QString name = textOf(line, "direction");
    for (int i = 0; i < kShotDirectionCount; ++i) {
        if (directionName(static_cast<ShotDirection>(i)) == name) {
            return static_cast<ShotDirection>(i);
        }
    }
    throw FormatError("direction is unknown: " + name.toStdString());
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
                Json line{{"type", "shot"},
                          {"series", e.seriesIndex},
                          {"match", e.matchSeries},
                          {"number", s.number},
                          {"time", s.time}};
                // An unknown arrival (0) is left out: the line is then the one the program wrote
                // before it kept arrivals.
                if (s.arrivalKnown()) {
                    line["arrivedAt"] = s.arrivedAt;
                }
                line["x"] = number(s.x);
                line["y"] = number(s.y);
                line["score"] = number(s.score);
                line["innerTen"] = s.innerTen;
                line["direction"] = text(directionName(s.direction));
                line["caliber"] = number(s.caliber);
                return line;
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
            [](const JournalDeviceChange& e) {
                return Json{{"type", "device"}, {"at", e.at}, {"device", text(e.device)}};
            },
            [](const JournalSessionEnd& e) {
                return Json{{"type", "end"}, {"at", e.at}};
            },
        },
        event);
}

JournalEvent fromJson(const Json& line) {
    const std::string type = readJsonString(member(line, "type"), "type");
    if (type == "start") {
        if (readJsonInteger<std::int64_t>(member(line, "version"), "version") != 1) {
            throw FormatError("journal version is not 1");
        }
        return JournalSessionStart{timeOf(line, "startedAt"),
                                   textOf(line, "targetUuid"),
                                   textOf(line, "face"),
                                   textOf(line, "device"),
                                   optionalTextOf(line, "shooterName"),
                                   optionalIntegerOf(line, "shooterNumber")};
    }
    if (type == "shot") {
        Shot shot;
        shot.number =
            readJsonInteger<std::int64_t>(member(line, "number"), "number", -kMaxCount, kMaxCount);
        shot.time = readJsonInteger<std::int64_t>(member(line, "time"), "time");
        shot.arrivedAt = arrivalOf(line);
        shot.x = positionOf(line, "x");
        shot.y = positionOf(line, "y");
        shot.score = readJsonNumber(member(line, "score"), "score", 0.0, kTopScore);
        shot.innerTen = readJsonBool(member(line, "innerTen"), "innerTen");
        shot.direction = directionOf(line);
        shot.caliber = readJsonNumber(member(line, "caliber"), "caliber", 0.0, kMaxCaliberMm);
        if (!(shot.caliber > 0.0)) {
            throw FormatError("caliber is not above 0");
        }
        return JournalShot{
            readJsonInteger<std::int64_t>(member(line, "series"), "series", 0, kMaxCount),
            readJsonBool(member(line, "match"), "match"), shot};
    }
    if (type == "match") {
        return JournalMatchStart{
            timeOf(line, "at"),
            readJsonInteger<std::int64_t>(member(line, "series"), "series", 1, kMaxCount)};
    }
    if (type == "shooter") {
        return JournalShooterChange{timeOf(line, "at"), optionalTextOf(line, "shooterName"),
                                    optionalIntegerOf(line, "shooterNumber")};
    }
    if (type == "device") {
        return JournalDeviceChange{timeOf(line, "at"), textOf(line, "device")};
    }
    if (type == "end") {
        return JournalSessionEnd{timeOf(line, "at")};
    }
    throw FormatError("unknown line type " + type);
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
        result.completeBytes = start;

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
        result.lastHash = previousHash;

        try {
            result.events.push_back(fromJson(parseOrderedJsonInput(body, "journal line")));
        } catch (const FormatError&) {
            // Not JSON, or not a line of the program's (a member missing, of another type or
            // beyond what the program writes): an edit. TypeError is a FormatError too.
            result.edited = true;
        }
    }
    return result;
}

}  // namespace tavik
