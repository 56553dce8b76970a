/*
 * Converts the display modes to and from their stored names, builds their trace texts, and steps a
 * pane's mode to its successor. The value arrays drive both reading and stepping: member compares
 * a stored name with valueName of the entries, and following picks the entry after the current
 * one. Encoding uses valueName too, so what is written can be read back. Decoding parses the text,
 * checks that it is an object and then resolves the members in turn.
 */
#include "settings/display_settings.h"

#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>

#include "core/failures.h"
#include "core/json_input.h"

namespace tavik {

namespace {

using Json = nlohmann::ordered_json;

// These arrays list what member accepts. An enumerator left out of its array would still be
// encoded if valueName knows it, but decoding that record would throw, so a new one belongs in
// both places.
constexpr std::array kShotDisplayModes{ShotDisplayMode::singleShot, ShotDisplayMode::wholeSerie};
constexpr std::array kScoreModes{ScoreCornerPaneMode::decimal, ScoreCornerPaneMode::integer};
// The order here is also the order of stepping: serieDecimal, serieInteger, allSeriesDecimal,
// allSeriesInteger, then serieDecimal again.
constexpr std::array kSeriesSumModes{
    SeriesSumCornerPaneMode::serieDecimal, SeriesSumCornerPaneMode::serieInteger,
    SeriesSumCornerPaneMode::allSeriesDecimal, SeriesSumCornerPaneMode::allSeriesInteger};
constexpr std::array kMatchSumModes{MatchSumCornerPaneMode::matchDecimal,
                                    MatchSumCornerPaneMode::matchInteger};

// The keys are part of the stored format. If one is renamed, older records quietly get the default
// for that mode, since an absent member is not an error.
const char* const kShotDisplayModeKey = "shotDisplayMode";
const char* const kScoreKey = "scoreCornerPaneMode";
const char* const kSeriesSumKey = "seriesSumCornerPaneMode";
const char* const kMatchSumKey = "matchSumCornerPaneMode";

// Finds the mode by linear search and returns its neighbour. With four values, index 1 gives (1 +
// 1) % 4 = 2, and index 3 gives (3 + 1) % 4 = 0, the first again. A mode that is not listed also
// gives the first.
template <typename Enum, std::size_t N>
Enum following(const std::array<Enum, N>& values, Enum mode) {
    for (std::size_t i = 0; i < N; ++i) {
        if (values[i] == mode) {
            return values[(i + 1) % N];
        }
    }
    return values.front();
}

// The named member's enumeration value, or the fallback when it is absent or null.
template <typename Enum, std::size_t N>
Enum member(const Json& object, const char* key, const std::array<Enum, N>& values, Enum fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    // Only absence and null fall back quietly; a number such as 1 is an error, not an index into
    // the values.
    if (!it->is_string()) {
        throw TypeError(QStringLiteral("The member \"%1\" is not a string").arg(key));
    }
    const QString name = QString::fromStdString(it->template get<std::string>());
    QStringList names;
    // The match is exact, including case. The names passed over are collected on the way, so when
    // no value matches the list is complete for the message: "Decimal" as a score mode gives
    // "`Decimal` is not one of the supported values: decimal, integer".
    for (const Enum value : values) {
        if (valueName(value) == name) {
            return value;
        }
        names.append(valueName(value));
    }
    throw ArgumentError(QLatin1Char('`') + name +
                        QStringLiteral("` is not one of the supported values: ") +
                        names.join(QStringLiteral(", ")));
}

}  // namespace

// The names returned by the valueName overloads end up in stored records, so renaming one makes
// records that hold the old name fail to decode. A value outside the enumeration gives an empty
// string.
QString valueName(ShotDisplayMode mode) {
    switch (mode) {
        case ShotDisplayMode::singleShot:
            return QStringLiteral("singleShot");
        case ShotDisplayMode::wholeSerie:
            return QStringLiteral("wholeSerie");
    }
    return {};
}

QString valueName(ScoreCornerPaneMode mode) {
    switch (mode) {
        case ScoreCornerPaneMode::decimal:
            return QStringLiteral("decimal");
        case ScoreCornerPaneMode::integer:
            return QStringLiteral("integer");
    }
    return {};
}

QString valueName(SeriesSumCornerPaneMode mode) {
    switch (mode) {
        case SeriesSumCornerPaneMode::serieDecimal:
            return QStringLiteral("serieDecimal");
        case SeriesSumCornerPaneMode::serieInteger:
            return QStringLiteral("serieInteger");
        case SeriesSumCornerPaneMode::allSeriesDecimal:
            return QStringLiteral("allSeriesDecimal");
        case SeriesSumCornerPaneMode::allSeriesInteger:
            return QStringLiteral("allSeriesInteger");
    }
    return {};
}

QString valueName(MatchSumCornerPaneMode mode) {
    switch (mode) {
        case MatchSumCornerPaneMode::matchDecimal:
            return QStringLiteral("matchDecimal");
        case MatchSumCornerPaneMode::matchInteger:
            return QStringLiteral("matchInteger");
    }
    return {};
}

QString toText(ShotDisplayMode mode) {
    return QStringLiteral("ShotDisplayMode.") + valueName(mode);
}

QString toText(ScoreCornerPaneMode mode) {
    return QStringLiteral("ScoreCornerPaneMode.") + valueName(mode);
}

QString toText(SeriesSumCornerPaneMode mode) {
    return QStringLiteral("SeriesSumCornerPaneMode.") + valueName(mode);
}

QString toText(MatchSumCornerPaneMode mode) {
    return QStringLiteral("MatchSumCornerPaneMode.") + valueName(mode);
}

QString toText(const DisplaySettings& settings) {
    // One arg call with four texts fills the places in a single pass, so an inserted text is not
    // searched for place markers again.
    return QStringLiteral("DisplaySettings(%1, %2, %3, %4)")
        .arg(toText(settings.shotDisplayMode), toText(settings.scoreCornerPaneMode),
             toText(settings.seriesSumCornerPaneMode), toText(settings.matchSumCornerPaneMode));
}

// With two listed values this is a toggle: decimal gives integer, and integer gives decimal.
ScoreCornerPaneMode nextMode(ScoreCornerPaneMode mode) {
    return following(kScoreModes, mode);
}

SeriesSumCornerPaneMode nextMode(SeriesSumCornerPaneMode mode) {
    return following(kSeriesSumModes, mode);
}

MatchSumCornerPaneMode nextMode(MatchSumCornerPaneMode mode) {
    return following(kMatchSumModes, mode);
}

QString encodeDisplaySettings(const DisplaySettings& settings) {
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the members in the text.
    Json json = Json::object();
    json[kShotDisplayModeKey] = valueName(settings.shotDisplayMode).toStdString();
    json[kScoreKey] = valueName(settings.scoreCornerPaneMode).toStdString();
    json[kSeriesSumKey] = valueName(settings.seriesSumCornerPaneMode).toStdString();
    json[kMatchSumKey] = valueName(settings.matchSumCornerPaneMode).toStdString();
    return QString::fromStdString(json.dump());
}

DisplaySettings decodeDisplaySettings(const QString& text) {
    const Json json = parseOrderedJsonInput(text.toStdString(), "Display settings");
    // Valid JSON of another kind, such as [] or "decimal", stops here, while {} passes and yields
    // the defaults.
    if (!json.is_object()) {
        throw FormatError(QStringLiteral("Display settings are not a JSON object"));
    }
    // The fallbacks come from the member initialisers of DisplaySettings, so a default is changed
    // there and not here.
    const DisplaySettings defaults;
    DisplaySettings settings;
    // The first member that throws ends the decoding, so a caller gets a full record or none.
    // Members with other keys are ignored.
    settings.shotDisplayMode =
        member(json, kShotDisplayModeKey, kShotDisplayModes, defaults.shotDisplayMode);
    settings.scoreCornerPaneMode =
        member(json, kScoreKey, kScoreModes, defaults.scoreCornerPaneMode);
    settings.seriesSumCornerPaneMode =
        member(json, kSeriesSumKey, kSeriesSumModes, defaults.seriesSumCornerPaneMode);
    settings.matchSumCornerPaneMode =
        member(json, kMatchSumKey, kMatchSumModes, defaults.matchSumCornerPaneMode);
    return settings;
}

}  // namespace tavik
