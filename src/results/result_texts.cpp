/*
 * Supplies the words of the result sheet, from headings and labels to times, directions and error
 * messages. Each function looks its text up in the installed translation when called, so a change
 * of language shows at the next call; with no translation the English text comes back. All lookups
 * share one context, and the source texts are literals so that Qt's translation tools can collect
 * them. Functions with arguments fill numbered placeholders, which a translation may reorder but
 * has to keep.
 */
#include "results/result_texts.h"

#include <QCoreApplication>
#include <algorithm>

namespace tavik::result_texts {

// Serves both as the heading on the first page and as the title in the PDF's own properties.
QString sheetTitle() {
    return QCoreApplication::translate("ResultTexts", "Shooting result");
}
QString shooter() {
    return QCoreApplication::translate("ResultTexts", "Shooter");
}
QString face() {
    return QCoreApplication::translate("ResultTexts", "Target face");
}
QString date() {
    return QCoreApplication::translate("ResultTexts", "Date");
}
QString device() {
    return QCoreApplication::translate("ResultTexts", "Device");
}
// Used twice on the sheet: as the title of a sighting block and as the label before the sight
// correction.
QString sighting() {
    return QCoreApplication::translate("ResultTexts", "Sighting");
}
QString series(std::int64_t index) {
    return QCoreApplication::translate("ResultTexts", "Series %1").arg(index);
}
// Heads a column 9 mm wide, so a translation has to stay about this short.
QString shotNumberColumn() {
    return QCoreApplication::translate("ResultTexts", "No.");
}
QString scoreColumn() {
    return QCoreApplication::translate("ResultTexts", "Score");
}
// The unit stands in the heading because the cells below print bare numbers.
QString xColumn() {
    return QCoreApplication::translate("ResultTexts", "X, mm");
}
QString yColumn() {
    return QCoreApplication::translate("ResultTexts", "Y, mm");
}
QString total() {
    return QCoreApplication::translate("ResultTexts", "Total");
}
QString innerTens() {
    return QCoreApplication::translate("ResultTexts", "Inner tens");
}
QString match() {
    return QCoreApplication::translate("ResultTexts", "Match");
}
QString seriesCount() {
    return QCoreApplication::translate("ResultTexts", "Series");
}
QString shotCount() {
    return QCoreApplication::translate("ResultTexts", "Shots");
}
QString decimalTotal() {
    return QCoreApplication::translate("ResultTexts", "Decimal total");
}
QString integerTotal() {
    return QCoreApplication::translate("ResultTexts", "Integer total");
}
// Wrapped into a box 17 mm high that may be only 40 mm wide, so a translation has room for a few
// short lines.
QString noMatch() {
    return QCoreApplication::translate("ResultTexts",
                                       "The match was not started: sighting shots only.");
}
QString group() {
    return QCoreApplication::translate("ResultTexts", "Group");
}
QString hits() {
    return QCoreApplication::translate("ResultTexts", "Hits");
}
QString meanPointOfImpact() {
    return QCoreApplication::translate("ResultTexts", "Mean point of impact");
}
QString meanRadius() {
    return QCoreApplication::translate("ResultTexts", "Mean radius");
}
QString extremeSpread() {
    return QCoreApplication::translate("ResultTexts", "Extreme spread");
}
QString sightCorrection() {
    return QCoreApplication::translate("ResultTexts", "Sight correction");
}
QString groupDetail() {
    return QCoreApplication::translate("ResultTexts", "The group, enlarged");
}
QString progress() {
    return QCoreApplication::translate("ResultTexts", "Progress");
}
QString progressCaption() {
    return QCoreApplication::translate(
        "ResultTexts", "Average of the match shots in each recorded session of this face");
}
QString average() {
    return QCoreApplication::translate("ResultTexts", "Average");
}
// Takes text rather than a number, so the caller settles the rounding, and a dash or a pair such
// as "x 1.2, y 0.5" can carry the unit too.
QString millimetres(const QString& number) {
    return QCoreApplication::translate("ResultTexts", "%1 mm").arg(number);
}
QString duration() {
    return QCoreApplication::translate("ResultTexts", "Duration");
}
QString betweenShots() {
    return QCoreApplication::translate("ResultTexts", "Between shots");
}
// Both values go in with one arg() call, so a percent sign in the first is not taken for a
// placeholder.
QString averageAndLongest(const QString& average, const QString& longest) {
    return QCoreApplication::translate("ResultTexts", "average %1, longest %2")
        .arg(average, longest);
}
QString averageBetweenShots() {
    return QCoreApplication::translate("ResultTexts", "Average between shots");
}
QString longestBetweenShots() {
    return QCoreApplication::translate("ResultTexts", "Longest between shots");
}
QString matchTime() {
    return QCoreApplication::translate("ResultTexts", "Match time");
}
// Under a minute the result is in seconds with a unit; from there it is minutes and seconds, and
// from an hour on hours too. 3725000 ms gives "1:02:05".
QString timeSpan(std::int64_t milliseconds) {
    // Negative spans count as 0. Adding half a second rounds to the nearest second before a form
    // is chosen, so 59499 ms prints "59 s" and 59500 ms prints "1:00", never "60 s".
    const std::int64_t seconds = (std::max<std::int64_t>(milliseconds, 0) + 500) / 1000;
    if (seconds < 60) {
        return QCoreApplication::translate("ResultTexts", "%1 s").arg(seconds);
    }
    const auto twoDigits = [](std::int64_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60) {
        // Only the parts after the first are padded: 65 s gives "1:05".
        return QStringLiteral("%1:%2").arg(minutes).arg(twoDigits(seconds % 60));
    }
    return QStringLiteral("%1:%2:%3")
        .arg(minutes / 60)
        .arg(twoDigits(minutes % 60), twoDigits(seconds % 60));
}
// The switch has no default, so a compiler can warn when a new direction has no name here.
QString directionName(ShotDirection direction) {
    switch (direction) {
        case ShotDirection::center:
            return QCoreApplication::translate("ResultTexts", "centre");
        case ShotDirection::up:
            return QCoreApplication::translate("ResultTexts", "up");
        case ShotDirection::upRight:
            return QCoreApplication::translate("ResultTexts", "up right");
        case ShotDirection::right:
            return QCoreApplication::translate("ResultTexts", "right");
        case ShotDirection::downRight:
            return QCoreApplication::translate("ResultTexts", "down right");
        case ShotDirection::down:
            return QCoreApplication::translate("ResultTexts", "down");
        case ShotDirection::downLeft:
            return QCoreApplication::translate("ResultTexts", "down left");
        case ShotDirection::left:
            return QCoreApplication::translate("ResultTexts", "left");
        case ShotDirection::upLeft:
            return QCoreApplication::translate("ResultTexts", "up left");
    }
    // Reached only by a value outside the enumeration; the sheet would then end the mean point's
    // line after the comma.
    return {};
}
QString editedWarning() {
    return QCoreApplication::translate("ResultTexts",
                                       "This record was changed after it was written.");
}
QString unfinishedNote() {
    return QCoreApplication::translate("ResultTexts",
                                       "The program stopped before this session ended.");
}
// Expects the number counted from 1; the sheet adds 1 to its own page index.
QString page(int number, int count) {
    return QCoreApplication::translate("ResultTexts", "Page %1 of %2").arg(number).arg(count);
}
// Goes into the footer of each page and into the PDF's creator property.
QString madeBy(const QString& version) {
    return QCoreApplication::translate("ResultTexts", "Tavik Et %1").arg(version);
}

// The path comes from the user and may contain "%2"; filling both placeholders in one call keeps
// the reason from landing inside it.
QString cannotWrite(const QString& path, const QString& reason) {
    return QCoreApplication::translate("ResultTexts", "Cannot write %1: %2").arg(path, reason);
}
// The reason handed to cannotWrite when drawing the sheet in memory fails, where there is no file
// error to quote.
QString notDrawn() {
    return QCoreApplication::translate("ResultTexts", "the sheet could not be drawn");
}

}  // namespace tavik::result_texts
