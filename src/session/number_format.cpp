#include "session/number_format.h"

#include <QLocale>
#include <cmath>

#include "session/session_types.h"

namespace tavik {

QString oneDecimalText(double value) {
    // Qt's fixed-point conversion works on the exact binary value, so 9.96 (a little below
    // 9.96 in binary) still rounds up to 10.0 and 0.05 (a little above) rounds to 0.1.
    return QString::number(value, 'f', 1);
}

QString wholeText(std::int64_t value) {
    return QString::number(value);
}

QString integerScoreText(double score) {
    if (!std::isfinite(score)) {
        return QString::number(score);
    }
    return wholeText(integerScore(score));
}

QString shotScoreText(double score) {
    // The C locale: no group separators, a point as the decimal separator.
    QString text = QLocale::c().toString(score, 'f', QLocale::FloatingPointShortest);
    if (std::isfinite(score) && !text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace tavik
