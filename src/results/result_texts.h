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
// "12.3 mm".
[[nodiscard]] QString millimetres(const QString& number);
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
