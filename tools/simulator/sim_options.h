#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

namespace tavik::sim {

// Fails with std::runtime_error carrying the text, which is shown to the user.
[[noreturn]] void invalidOption(const QString& text);

// The option's value as a whole number within [minimum, maximum] (decimal, or
// hexadecimal with 0x); fails with a text naming the option and the range.
[[nodiscard]] int intOption(const QCommandLineParser& parser, const QCommandLineOption& option,
                            int minimum, int maximum);

}  // namespace tavik::sim
