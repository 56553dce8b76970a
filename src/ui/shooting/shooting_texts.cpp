/*
 * Looks up each text at the moment of the call, so a caller sees a new interface language only by
 * asking again.
 */
#include "ui/shooting/shooting_texts.h"

#include <QCoreApplication>

#include "session/session_types.h"

namespace tavik::shooting_texts {

QString startMatch() {
    return QCoreApplication::translate("ShootingTexts", "Start match");
}

QString practiceMenuTitle() {
    return QCoreApplication::translate("ShootingTexts", "Practice");
}

QString restart() {
    return QCoreApplication::translate("ShootingTexts", "Restart");
}

QString exercise() {
    return QCoreApplication::translate("ShootingTexts", "Event");
}

QString shotListTitle() {
    return QCoreApplication::translate("ShootingTexts", "Shot List");
}

QString lane(std::int64_t number) {
    // The number goes in after translation, so a translation may place %1 where its word order
    // needs it.
    return QCoreApplication::translate("ShootingTexts", "Lane %1").arg(number);
}

QString seriesCountLabel() {
    return QCoreApplication::translate("ShootingTexts", "Series: ");
}

QString shotCountLabel() {
    return QCoreApplication::translate("ShootingTexts", "Shots: ");
}

QString seriesLabel(const Series& series) {
    // The index is used only for match series; a sighting series reads the same whatever its
    // index.
    if (!series.isMatch) {
        return QCoreApplication::translate("ShootingTexts", "Sighting");
    }
    return QCoreApplication::translate("ShootingTexts", "Series %1").arg(series.index);
}

}  // namespace tavik::shooting_texts
