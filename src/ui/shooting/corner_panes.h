#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "session/session_types.h"
#include "settings/display_settings.h"
#include "settings/display_settings_holder.h"

namespace tavik {

class AppTexts;

// The three panes over the target's top left corner.
enum class CornerPane { score, seriesSum, matchSum };

// One value line of a pane: highlighted lines are drawn stronger.
struct PaneValue {
    Q_GADGET
    QML_VALUE_TYPE(paneValue)
    Q_PROPERTY(bool highlighted MEMBER highlighted)
    Q_PROPERTY(QString text MEMBER text)

public:
    bool highlighted = false;
    QString text;
    friend bool operator==(const PaneValue&, const PaneValue&) = default;
};

// What a pane shows in one of its modes.
struct PaneMode {
    QString title;
    std::vector<PaneValue> values;
    friend bool operator==(const PaneMode&, const PaneMode&) = default;
};

// How many modes a pane has (the values of its display-settings enumeration).
[[nodiscard]] int paneModeCount(CornerPane pane);
// The pane's current mode as an index into its enumeration.
[[nodiscard]] int paneModeIndex(CornerPane pane, const DisplaySettings& settings);
// What a tap on the pane sends to the display settings: the pane's next mode, wrapping from
// the last to the first.
[[nodiscard]] DisplaySettingsEvent paneTapEvent(CornerPane pane, const DisplaySettings& settings);

// What the pane shows in the mode of that index, for the session with the series at position
// shownSeries shown. Titles in the current language. Sums that do not exist yet (a series
// without shots, the match before its first shot) read as empty text; without a shot in focus
// the score reads as empty text too.
[[nodiscard]] PaneMode paneMode(CornerPane pane, int modeIndex, const Session& session,
                                std::size_t shownSeries, const AppTexts& texts);
// How the panes write numbers, for everything that shows them as the window does: a shot's
// score in the score pane's mode, and totals decimal or whole (empty text without totals).
[[nodiscard]] QString paneScoreText(double score, ScoreCornerPaneMode mode);
[[nodiscard]] QString paneSumText(const std::optional<ScoreTotals>& totals, bool decimal);
[[nodiscard]] bool isDecimal(SeriesSumCornerPaneMode mode);
[[nodiscard]] bool isDecimal(MatchSumCornerPaneMode mode);

// All modes of the pane, in order.
[[nodiscard]] std::vector<PaneMode> paneModes(CornerPane pane, const Session& session,
                                              std::size_t shownSeries, const AppTexts& texts);

}  // namespace tavik
