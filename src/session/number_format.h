#pragma once

#include <QString>
#include <cstdint>

namespace tavik {

// How the shooting screen and the printed result sheet write numbers.

// Exactly one digit after the point, rounded to the nearest tenth from the exact value of the
// double (a delivered 9.96 reads "10.0"): scores in decimal mode and decimal sums.
[[nodiscard]] QString oneDecimalText(double value);
// A whole number: sums, counts.
[[nodiscard]] QString wholeText(std::int64_t value);
// A score as a whole number: rounded down (9.96 reads "9"), as the integer sums count it.
[[nodiscard]] QString integerScoreText(double score);
// A shot's score in the shot list: the shortest decimal that reads back as the same double,
// always with a fractional part ("9.0", "10.4").
[[nodiscard]] QString shotScoreText(double score);

}  // namespace tavik
