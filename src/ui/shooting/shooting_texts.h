#pragma once

#include <QString>
#include <cstdint>

namespace tavik {

struct Series;

// The texts of the shooting page and the shot list in the current interface language
// (translation context "ShootingTexts"). The pane captions and the totals captions come from
// AppTexts, which already holds them for the display settings.
namespace shooting_texts {

[[nodiscard]] QString startMatch();
[[nodiscard]] QString practiceMenuTitle();
[[nodiscard]] QString restart();
// The practice menu entry and the title of the exercise sheet.
[[nodiscard]] QString exercise();
[[nodiscard]] QString shotListTitle();
// "Lane 3".
[[nodiscard]] QString lane(std::int64_t number);
// "Series: " and "Shots: " in the match summary; the counts follow them.
[[nodiscard]] QString seriesCountLabel();
[[nodiscard]] QString shotCountLabel();
// How the screens name a series: "Sighting", or "Series " followed by its index.
[[nodiscard]] QString seriesLabel(const Series& series);

}  // namespace shooting_texts

}  // namespace tavik
