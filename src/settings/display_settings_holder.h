#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "core/state_holder.h"
#include "settings/display_settings.h"
#include "targets/target_definition.h"

namespace tavik {

class DisplaySettingsStore;

// The display modes and the catalogue's target list, which never changes during a run.
struct DisplaySettingsState {
    DisplaySettings settings;
    std::shared_ptr<const std::vector<TargetRef>> targets;

    friend bool operator==(const DisplaySettingsState& a, const DisplaySettingsState& b) {
        return a.settings == b.settings &&
               (a.targets == b.targets || (a.targets && b.targets && *a.targets == *b.targets));
    }
};

struct SetShotDisplayMode {
    ShotDisplayMode mode;
    friend bool operator==(const SetShotDisplayMode&, const SetShotDisplayMode&) = default;
};
struct SetScoreCornerPaneMode {
    ScoreCornerPaneMode mode;
    friend bool operator==(const SetScoreCornerPaneMode&, const SetScoreCornerPaneMode&) = default;
};
struct SetSeriesSumCornerPaneMode {
    SeriesSumCornerPaneMode mode;
    friend bool operator==(const SetSeriesSumCornerPaneMode&,
                           const SetSeriesSumCornerPaneMode&) = default;
};
struct SetMatchSumCornerPaneMode {
    MatchSumCornerPaneMode mode;
    friend bool operator==(const SetMatchSumCornerPaneMode&,
                           const SetMatchSumCornerPaneMode&) = default;
};

using DisplaySettingsEvent = std::variant<SetShotDisplayMode, SetScoreCornerPaneMode,
                                          SetSeriesSumCornerPaneMode, SetMatchSumCornerPaneMode>;

// Publishes the display modes. Each change is saved before the new state is emitted; when the
// save fails the change still applies for this run.
class DisplaySettingsHolder : public StateHolder<DisplaySettingsState, DisplaySettingsEvent> {
public:
    // Starts from the stored record and the store's target list.
    explicit DisplaySettingsHolder(DisplaySettingsStore& store);

protected:
    QCoro::Task<void> handle(DisplaySettingsEvent event) override;
    [[nodiscard]] QString describeEvent(const DisplaySettingsEvent& event) const override;
    [[nodiscard]] QString describeState(const DisplaySettingsState& state) const override;

private:
    DisplaySettingsStore& m_store;
};

}  // namespace tavik
