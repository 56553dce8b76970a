/*
 * Reads whole-number options and reports a bad one as an exception with a readable text.
 */
#include "simulator/sim_options.h"

#include <stdexcept>

namespace tavik::sim {

void invalidOption(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

int intOption(const QCommandLineParser& parser, const QCommandLineOption& option, int minimum,
              int maximum) {
    bool ok = false;
    // Base 0 goes by the prefix: 0x10 is 16, and a leading zero means octal, so 010 is 8.
    const int value = parser.value(option).toInt(&ok, 0);
    if (!ok || value < minimum || value > maximum) {
        invalidOption(QStringLiteral("--%1 must be a whole number from %2 to %3")
                          .arg(option.names().constFirst())
                          .arg(minimum)
                          .arg(maximum));
    }
    return value;
}

}  // namespace tavik::sim
