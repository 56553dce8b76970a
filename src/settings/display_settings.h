#pragma once

#include <QString>
#include <array>

namespace tavik {

// What the target view shows.
enum class ShotDisplayMode { singleShot, wholeSerie };
// How the "Score" corner pane shows the current shot.
enum class ScoreCornerPaneMode { decimal, integer };
// How the series-sum corner pane shows the series totals.
enum class SeriesSumCornerPaneMode {
    serieDecimal,
    serieInteger,
    allSeriesDecimal,
    allSeriesInteger
};
// How the "Match Total" corner pane shows the match aggregate.
enum class MatchSumCornerPaneMode { matchDecimal, matchInteger };

// The four display modes of the shooting screen.
struct DisplaySettings {
    ShotDisplayMode shotDisplayMode = ShotDisplayMode::wholeSerie;
    ScoreCornerPaneMode scoreCornerPaneMode = ScoreCornerPaneMode::decimal;
    SeriesSumCornerPaneMode seriesSumCornerPaneMode = SeriesSumCornerPaneMode::serieDecimal;
    MatchSumCornerPaneMode matchSumCornerPaneMode = MatchSumCornerPaneMode::matchDecimal;

    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// Value names, as persisted ("wholeSerie", "allSeriesInteger").
[[nodiscard]] QString valueName(ShotDisplayMode mode);
[[nodiscard]] QString valueName(ScoreCornerPaneMode mode);
[[nodiscard]] QString valueName(SeriesSumCornerPaneMode mode);
[[nodiscard]] QString valueName(MatchSumCornerPaneMode mode);

// Text forms for traces ("ShotDisplayMode.wholeSerie").
[[nodiscard]] QString toText(ShotDisplayMode mode);
[[nodiscard]] QString toText(ScoreCornerPaneMode mode);
[[nodiscard]] QString toText(SeriesSumCornerPaneMode mode);
[[nodiscard]] QString toText(MatchSumCornerPaneMode mode);
[[nodiscard]] QString toText(const DisplaySettings& settings);

// The value a tap on a corner pane switches to: the next in order, wrapping to the first.
[[nodiscard]] ScoreCornerPaneMode nextMode(ScoreCornerPaneMode mode);
[[nodiscard]] SeriesSumCornerPaneMode nextMode(SeriesSumCornerPaneMode mode);
[[nodiscard]] MatchSumCornerPaneMode nextMode(MatchSumCornerPaneMode mode);

// The JSON text of the record: all four members, always in the same order.
[[nodiscard]] QString encodeDisplaySettings(const DisplaySettings& settings);

// Decodes a stored record. Absent or null members take their defaults. Throws FormatError for
// text that is not a JSON object, TypeError for a member that is not a string, and
// ArgumentError ("`x` is not one of the supported values: a, b") for an unknown value name.
[[nodiscard]] DisplaySettings decodeDisplaySettings(const QString& text);

}  // namespace tavik
