import QtQuick
import Tavik.Ui

// The 64 px bar at the left: the logo, the shooting tab, the device tab and the settings tab.
Rectangle {
    id: bar
    width: 64
    color: App.theme.surface

    signal deviceTabTapped()
    signal settingsTabTapped()

    // The light theme shades the bar's edge; the dark one lifts it with shadows.
    Rectangle {
        visible: App.theme.useFade
        anchors { top: parent.top; bottom: parent.bottom; left: parent.right }
        width: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: App.theme.fade }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    PanelShadow {
        anchors.fill: parent
        shadows: App.theme.panelShadows
    }

    Column {
        anchors { left: parent.left; right: parent.right; top: parent.top }

        SideBarButton {
            id: logo
            objectName: "logo"
            accessibleName: qsTr("Tavik Et")
            onActivated: App.sideBar.tapLogo()

            SvgIcon {
                anchors.centerIn: parent
                width: 44; height: 44
                source: "logo/logo-64px-dark-target.svg"
                color: App.theme.logoTarget
            }
            SvgIcon {
                anchors.centerIn: parent
                width: 44; height: 44
                source: "logo/logo-64px-dark-trace.svg"
                color: App.theme.logoTrace
            }
        }

        Item { width: 1; height: 8 }

        SideBarButton {
            objectName: "shootingTab"
            selected: true
            accessibleName: qsTr("Shooting")

            SvgIcon {
                anchors.centerIn: parent
                width: 28; height: 28
                source: "shooting.svg"
                color: App.theme.textPrimary
            }
        }

        SideBarButton {
            objectName: "deviceTab"
            accessibleName: App.sideBar.deviceReady ? qsTr("Target: ready")
                : (App.sideBar.deviceConnecting ? qsTr("Target: %1").arg(App.sideBar.deviceStatus)
                                                : qsTr("Target: not ready"))
            onActivated: bar.deviceTabTapped()

            SvgIcon {
                anchors.centerIn: parent
                width: 28; height: 28
                source: "electronic-target-frame.svg"
                color: App.theme.textSecondary
            }
            SvgIcon {
                id: deviceCenter
                objectName: "deviceTabCenter"
                anchors.centerIn: parent
                width: 28; height: 28
                source: "electronic-target-center.svg"
                color: App.sideBar.deviceReady ? App.theme.success : App.theme.error
                // While the device is connected, initialised or looked up again, the centre
                // breathes, so the tab says that something is under way. A target may stay
                // switched off for hours: the breath is two still states that take turns, a
                // long rest and a short dim, so the window draws two frames every thirteen and a
                // half seconds instead of sixty a second (on a range PC without a graphics card
                // each frame of the whole window costs some thirty milliseconds of processor time).
                property bool exhaled: false
                opacity: exhaled ? 0.3 : 1
                Timer {
                    objectName: "deviceTabBreath"
                    property int rest: 12000
                    property int dim: 1500
                    running: App.sideBar.deviceConnecting
                    repeat: true
                    interval: deviceCenter.exhaled ? dim : rest
                    onTriggered: deviceCenter.exhaled = !deviceCenter.exhaled
                    onRunningChanged: if (!running) deviceCenter.exhaled = false
                }
            }
        }

        SideBarButton {
            objectName: "settingsTab"
            accessibleName: qsTr("Settings")
            onActivated: bar.settingsTabTapped()

            SvgIcon {
                anchors.centerIn: parent
                width: 28; height: 28
                source: "settings.svg"
                color: App.theme.textSecondary
            }
        }
    }
}
