#pragma once

#include <QString>
#include <cstdint>

#include "targets/shot_direction.h"

namespace tavik {

// The texts of the printed result sheet and of the exports in the current interface language
// (translation context "ResultTexts").
namespace result_texts {

[[nodiscard]] QString sheetTitle();
[[nodiscard]] QString shooter();
[[nodiscard]] QString face();
[[nodiscard]] QString date();
[[nodiscard]] QString device();
[[nodiscard]] QString sighting();
// "Series 3".
[[nodiscard]] QString series(std::int64_t index);
[[nodiscard]] QString shotNumberColumn();
[[nodiscard]] QString scoreColumn();
[[nodiscard]] QString xColumn();
[[nodiscard]] QString yColumn();
[[nodiscard]] QString total();
[[nodiscard]] QString innerTens();
[[nodiscard]] QString match();
[[nodiscard]] QString seriesCount();
[[nodiscard]] QString shotCount();
[[nodiscard]] QString decimalTotal();
[[nodiscard]] QString integerTotal();
[[nodiscard]] QString noMatch();
[[nodiscard]] QString group();
[[nodiscard]] QString hits();
[[nodiscard]] QString meanPointOfImpact();
[[nodiscard]] QString meanRadius();
[[nodiscard]] QString extremeSpread();
[[nodiscard]] QString sightCorrection();
// The caption of the enlarged detail of the face around the group.
[[nodiscard]] QString groupDetail();
// The progress page: its title, what its plot shows, and the column of the averages.
[[nodiscard]] QString progress();
[[nodiscard]] QString progressCaption();
[[nodiscard]] QString average();
// "12.3 mm".
[[nodiscard]] QString millimetres(const QString& number);
// The time shots took: a series' "Duration", the time "Between shots" in the group sheet and
// its two parts in the result sheet's narrow columns, the "Match time" from the match start.
[[nodiscard]] QString duration();
[[nodiscard]] QString betweenShots();
// "average 25 s, longest 1:02".
[[nodiscard]] QString averageAndLongest(const QString& average, const QString& longest);
[[nodiscard]] QString averageBetweenShots();
[[nodiscard]] QString longestBetweenShots();
[[nodiscard]] QString matchTime();
// A span of time rounded to whole seconds: "25 s" under a minute, then "4:12", and "1:05:09"
// from an hour on.
[[nodiscard]] QString timeSpan(std::int64_t milliseconds);
// Where the mean point of impact lies from the centre: "centre", "up right" …
[[nodiscard]] QString directionName(ShotDirection direction);
[[nodiscard]] QString editedWarning();
[[nodiscard]] QString unfinishedNote();
// "Page 2 of 3".
[[nodiscard]] QString page(int number, int count);
// "Tavik Et 26.3.0".
[[nodiscard]] QString madeBy(const QString& version);
// An export that failed: "Cannot write <path>: <the system's reason>".
[[nodiscard]] QString cannotWrite(const QString& path, const QString& reason);
// The reason when the PDF writer refused to draw.
[[nodiscard]] QString notDrawn();

}  // namespace result_texts

}  // namespace tavik
