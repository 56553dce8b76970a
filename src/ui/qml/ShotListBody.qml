import QtQuick
import Tavik.Ui

// The series blocks in one scrolling list, the pinned series title and column header, and
// the match summary over the bottom. Row heights are fixed and every row sits at its place in
// the whole list, so every offset the focus rule computes is exact.
Item {
    id: body
    property ShotListModel list
    property bool attached: false
    // A tap on a small target: the group figures of its series (-1: the match).
    signal groupRequested(int seriesIndex)
    // The part of the list whose rows exist as items: the view and one to two steps of four shot
    // rows above and below it, moved in those steps, so that scrolling builds and drops a few
    // rows now and then rather than many in one frame. Every item that exists costs every frame
    // its share of the scene graph's walk, in view or not: a screen of rows above and below the
    // view made a new shot's frame a third longer.
    readonly property real buildStep: 96
    readonly property real builtTop: Math.floor(flick.contentY / buildStep) * buildStep - buildStep
    readonly property real builtBottom: builtTop + flick.height + 3 * buildStep

    Flickable {
        id: flick
        objectName: "shotListFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: rows.height + summary.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Each row at its place in the whole list; only the rows near the view are built.
        Item {
            id: rows
            width: flick.width
            height: built.contentHeight
            Repeater {
                model: ShotListWindow {
                    id: built
                    list: body.list
                    top: body.builtTop
                    bottom: body.builtBottom
                }
                delegate: ShotListRow {
                    width: rows.width
                    list: body.list
                    onGroupRequested: function (seriesIndex) { body.groupRequested(seriesIndex) }
                }
            }
        }
    }

    // The title and column header of the block under the top edge stay in view. The model
    // follows the scroll offset, the rows and the language.
    Binding {
        target: body.list
        when: body.list !== null
        property: "pinnedOffset"
        value: flick.contentY
    }
    Item {
        id: pinned
        objectName: "pinnedHeaders"
        readonly property var at: body.list ? body.list.pinned : null
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 80
        clip: true
        visible: at !== null && at.valid

        SeriesTitleRow {
            id: pinnedTitle
            objectName: "pinnedTitle"
            width: parent.width
            y: pinned.at ? pinned.at.titleY : 0
            visible: pinned.at !== null && pinned.at.titlePinned
            label: pinned.at ? pinned.at.label : ""
            // A tap on a pinned header never reaches the row or small target it covers: a tap
            // handler cannot take a tap over from another one.
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }
        }
        ColumnHeaderRow {
            id: pinnedColumns
            objectName: "pinnedColumnHeader"
            width: parent.width
            y: pinned.at ? pinned.at.columnHeaderY : 0
            visible: pinned.at !== null && pinned.at.columnHeaderPinned
            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }
        }
    }

    MatchSummary {
        id: summary
        objectName: "matchSummary"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        list: body.list
        bodyHeight: body.height
        onGroupRequested: body.groupRequested(-1)
    }

    NumberAnimation {
        id: scroll
        target: flick
        property: "contentY"
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.455, 0.03, 0.515, 0.955, 1.0, 1.0]
    }

    // Shows the shot in focus: a long way in an animation, a short one (a new shot) and the first
    // positioning at once.
    function follow() {
        if (!list)
            return
        const maxOffset = Math.max(0, flick.contentHeight - flick.height)
        const target = list.scrollTarget(flick.height, 0, summary.height, flick.contentY, maxOffset)
        if (!target.valid)
            return
        if (!attached) {
            attached = true
            flick.contentY = target.offset
            return
        }
        if (Math.abs(target.offset - flick.contentY) < 0.5)
            return
        scroll.stop()
        if (!target.glides) {
            flick.contentY = target.offset
            return
        }
        scroll.to = target.offset
        scroll.start()
    }

    Connections {
        target: body.list
        function onCurrentRowChanged() { Qt.callLater(body.follow) }
    }
    Component.onCompleted: Qt.callLater(body.follow)
}
