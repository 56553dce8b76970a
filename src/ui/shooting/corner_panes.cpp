/*
 * Works out what the corner panes show from a session, a mode index and the current language,
 * without keeping state. paneMode brings the index into range, casts it to the pane's enumeration
 * and passes it to one of three builders, which format their numbers through paneScoreText and
 * paneSumText. paneModeIndex makes the opposite cast from the settings, and paneTapEvent builds
 * the event for the following mode.
 */
#include "ui/shooting/corner_panes.h"

#include "session/number_format.h"
#include "settings/app_texts.h"

namespace tavik {

namespace {

// These counts must follow the display-settings enumerations: paneMode wraps an index by them and
// then casts it, so a count too high would give a value with no enumerator, and one too low would
// hide modes.
constexpr int kScoreModes = 2;
constexpr int kSeriesSumModes = 4;
constexpr int kMatchSumModes = 2;

PaneMode scoreMode(ScoreCornerPaneMode mode, const Session& session, const AppTexts& texts) {
    QString text;
    // Without a shot the line stays, with empty text, so the pane keeps its one value line.
    if (session.currentShot) {
        text = paneScoreText(session.currentShot->score, mode);
    }
    return {texts.scorePaneCaption(), {{true, text}}};
}

// The single-series modes give one line for the shown series; the others give one line per match
// series. shownSeries must be a valid position in session.series, since the lookup is unchecked.
PaneMode seriesSumMode(SeriesSumCornerPaneMode mode, const Session& session,
                       std::size_t shownSeries, const AppTexts& texts) {
    const bool decimal = isDecimal(mode);
    const auto sumText = [decimal](const Series& series) {
        return paneSumText(series.totals, decimal);
    };
    PaneMode result{texts.seriesSumPaneCaption(mode), {}};
    if (mode == SeriesSumCornerPaneMode::serieDecimal ||
        mode == SeriesSumCornerPaneMode::serieInteger) {
        result.values.push_back({true, sumText(session.series[shownSeries])});
        return result;
    }
    // k counts positions in the whole session, not lines. With one sighting series followed by two
    // match series and shownSeries 2, two lines result and the second is highlighted; with
    // shownSeries 0 neither is.
    for (std::size_t k = 0; k < session.series.size(); ++k) {
        const Series& series = session.series[k];
        if (series.isMatch) {
            result.values.push_back({k == shownSeries, sumText(series)});
        }
    }
    return result;
}

PaneMode matchSumMode(MatchSumCornerPaneMode mode, const Session& session, const AppTexts& texts) {
    // No match series and a match series without totals both end as nullopt, which paneSumText
    // writes as empty text.
    const std::optional<ScoreTotals> totals =
        session.matchSeries ? session.matchSeries->totals : std::nullopt;
    return {texts.matchSumPaneCaption(), {{true, paneSumText(totals, isDecimal(mode))}}};
}

// The index taken into [0, count): negative indexes wrap too.
int wrapped(int index, int count) {
    // The remainder keeps the sign of index in C++, hence the added count. For -1 of 4: -1 + 4 =
    // 3, and 3 % 4 = 3; for 5 of 4: 1 + 4 = 5, and 5 % 4 = 1.
    return ((index % count) + count) % count;
}

}  // namespace

QString paneScoreText(double score, ScoreCornerPaneMode mode) {
    return mode == ScoreCornerPaneMode::decimal ? oneDecimalText(score) : integerScoreText(score);
}

QString paneSumText(const std::optional<ScoreTotals>& totals, bool decimal) {
    if (!totals) {
        return {};
    }
    return decimal ? oneDecimalText(totals->decimalSum) : wholeText(totals->integerSum);
}

bool isDecimal(SeriesSumCornerPaneMode mode) {
    return mode == SeriesSumCornerPaneMode::serieDecimal ||
           mode == SeriesSumCornerPaneMode::allSeriesDecimal;
}

bool isDecimal(MatchSumCornerPaneMode mode) {
    return mode == MatchSumCornerPaneMode::matchDecimal;
}

int paneModeCount(CornerPane pane) {
    switch (pane) {
        case CornerPane::score:
            return kScoreModes;
        case CornerPane::seriesSum:
            return kSeriesSumModes;
        case CornerPane::matchSum:
            return kMatchSumModes;
    }
    // Reached only with a value outside the enumeration; a count of 1 keeps the division in
    // wrapped valid.
    return 1;
}

int paneModeIndex(CornerPane pane, const DisplaySettings& settings) {
    switch (pane) {
        case CornerPane::score:
            return static_cast<int>(settings.scoreCornerPaneMode);
        case CornerPane::seriesSum:
            return static_cast<int>(settings.seriesSumCornerPaneMode);
        case CornerPane::matchSum:
            return static_cast<int>(settings.matchSumCornerPaneMode);
    }
    return 0;
}

DisplaySettingsEvent paneTapEvent(CornerPane pane, const DisplaySettings& settings) {
    switch (pane) {
        case CornerPane::score:
            return SetScoreCornerPaneMode{nextMode(settings.scoreCornerPaneMode)};
        case CornerPane::seriesSum:
            return SetSeriesSumCornerPaneMode{nextMode(settings.seriesSumCornerPaneMode)};
        case CornerPane::matchSum:
            return SetMatchSumCornerPaneMode{nextMode(settings.matchSumCornerPaneMode)};
    }
    return SetScoreCornerPaneMode{nextMode(settings.scoreCornerPaneMode)};
}

PaneMode paneMode(CornerPane pane, int modeIndex, const Session& session, std::size_t shownSeries,
                  const AppTexts& texts) {
    const int index = wrapped(modeIndex, paneModeCount(pane));
    switch (pane) {
        case CornerPane::score:
            return scoreMode(static_cast<ScoreCornerPaneMode>(index), session, texts);
        case CornerPane::seriesSum:
            return seriesSumMode(static_cast<SeriesSumCornerPaneMode>(index), session, shownSeries,
                                 texts);
        case CornerPane::matchSum:
            return matchSumMode(static_cast<MatchSumCornerPaneMode>(index), session, texts);
    }
    return {};
}

// Position i in the result is mode index i, the numbering that paneModeIndex returns.
std::vector<PaneMode> paneModes(CornerPane pane, const Session& session, std::size_t shownSeries,
                                const AppTexts& texts) {
    std::vector<PaneMode> modes;
    for (int i = 0; i < paneModeCount(pane); ++i) {
        modes.push_back(paneMode(pane, i, session, shownSeries, texts));
    }
    return modes;
}

}  // namespace tavik
