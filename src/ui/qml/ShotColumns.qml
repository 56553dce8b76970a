pragma Singleton
import QtQuick

// The four columns of the shot table across the panel: number, direction, score, inner ten.
// One object for every row, header and totals line.
QtObject {
    readonly property real numberX: 20
    readonly property real numberWidth: 56
    readonly property real directionX: 84
    readonly property real directionWidth: 48
    readonly property real scoreX: 136
    readonly property real scoreWidth: 72
    readonly property real innerTenX: 216
    readonly property real innerTenWidth: 48
}
