#pragma once

#include <QColor>

namespace tavik {

// Colours of the target face and its shot marks, one set per interface theme. All opaque.
struct TargetColours {
    QColor black;            // colour type "black"
    QColor black2;           // colour type "black2"
    QColor white;            // colour type "white"
    QColor shotFill;         // every shot mark but the current one
    QColor currentShotFill;  // the current shot's mark
    QColor shotOutline;      // outline of all shot marks
    QColor sightingMarker;   // sighting marker of the shooting screen

    [[nodiscard]] static TargetColours light();
    [[nodiscard]] static TargetColours dark();

    friend bool operator==(const TargetColours&, const TargetColours&) = default;
};

inline TargetColours TargetColours::light() {
    return {QColor(0xD2, 0xD2, 0xD2), QColor(0xE8, 0xE8, 0xE8), QColor(0xFF, 0xFF, 0xFF),
            QColor(0x95, 0x95, 0x95), QColor(0x13, 0x13, 0x13), QColor(0xF5, 0xF5, 0xF5),
            QColor(0xFE, 0xBE, 0x00)};
}

inline TargetColours TargetColours::dark() {
    return {QColor(0x47, 0x47, 0x5F), QColor(0x2E, 0x2F, 0x40), QColor(0x1F, 0x1F, 0x28),
            QColor(0x80, 0x80, 0x98), QColor(0xF5, 0xF6, 0xF7), QColor(0x18, 0x18, 0x20),
            QColor(0xEA, 0xC2, 0x23)};
}

}  // namespace tavik
