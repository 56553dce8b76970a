/*
 * Writes a session as CSV text: a header row, then one row per shot, series by series in stored
 * order. A number that is not finite leaves its field empty, so the columns stay aligned. Saving
 * passes the finished bytes to saveExport.
 */
#include "results/csv_export.h"

#include <QLocale>
#include <cmath>
#include <optional>

#include "results/export_file.h"
#include "results/shot_timing.h"

namespace tavik {

namespace {

QByteArray decimalField(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The C locale writes a point in every user locale, where a decimal comma would split the
    // field. The shortest form still reads back as the same double.
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest).toUtf8();
}

// A score always shows its tenths ("9.0"), as the shot list writes it.
QByteArray scoreField(double score) {
    QByteArray text = decimalField(score);
    // 9 arrives as "9" and becomes "9.0", while 10.4 stays as it is. An empty field must stay
    // empty, not become ".0".
    if (!text.isEmpty() && !text.contains('.')) {
        text += ".0";
    }
    return text;
}

QByteArray integerScoreField(double score) {
    return std::isfinite(score) ? QByteArray::number(integerScore(score)) : QByteArray();
}

}  // namespace

QByteArray sessionCsv(const Session& session) {
    QByteArray csv(
        "series,number,time,x_mm,y_mm,decimal_score,integer_score,inner_ten,direction,"
        "seconds_since_previous\n");
    // Declared outside both loops, so the gap also runs from the last shot of one series to the
    // first of the next.
    std::optional<Shot> previous;
    for (const Series& series : session.series) {
        for (const Shot& shot : series.shots) {
            const std::optional<std::int64_t> gap =
                previous ? timeBetween(*previous, shot) : std::nullopt;
            previous = shot;
            // The order must match the header row. A gap of 1500 is divided by 1000 and written as
            // "1.5".
            const QByteArray fields[] = {
                QByteArray::number(series.index),
                QByteArray::number(shot.number),
                QByteArray::number(shot.time),
                decimalField(shot.x),
                decimalField(shot.y),
                scoreField(shot.score),
                integerScoreField(shot.score),
                shot.innerTen ? QByteArray("1") : QByteArray("0"),
                directionText(shot.direction).section(QLatin1Char('.'), 1).toUtf8(),
                gap ? decimalField(static_cast<double>(*gap) / 1000.0) : QByteArray(),
            };
            for (const QByteArray& field : fields) {
                csv += field;
                csv += ',';
            }
            // Every field was followed by a comma, so the row's last comma becomes the line end.
            csv.back() = '\n';
        }
    }
    return csv;
}

void saveSessionCsv(const Session& session, const QString& path) {
    saveExport(path, sessionCsv(session));
}

}  // namespace tavik
