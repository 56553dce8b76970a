import QtQuick
import QtQuick.Window
import Tavik.Ui

// The stack of modal bottom sheets over the window. Each sheet dims what is below it; Esc
// closes the top one. The keyboard focus moves into a sheet as it opens and stays within the
// top sheet (the sheets below it take no input); when the last one closes it goes back to the
// control that opened the first.
Item {
    id: host
    readonly property bool active: stack.length > 0
    property var stack: []
    // The last sheet closed and the control that opened it is gone: the window picks the focus.
    signal lastClosed()
    readonly property var topSheet: stack.length > 0 ? stack[stack.length - 1] : null

    Component {
        id: sheetFrame
        Sheet {}
    }

    // Opens `content` (a Component) in a new sheet. options: maxHeight (px), onClosed(result),
    // called once the sheet has closed with the value it was closed with (undefined when
    // dismissed). Returns the sheet.
    function open(content, properties, options) {
        const opts = options || {}
        // The control that had the focus: it gets it back when this sheet closes.
        const opener = host.Window.window ? host.Window.window.activeFocusItem : null
        const sheet = sheetFrame.createObject(host, {
            content: content,
            contentProperties: properties || {},
            maxHeight: opts.maxHeight !== undefined ? opts.maxHeight : -1,
            host: host
        })
        sheet.enabled = Qt.binding(function () { return sheet === host.topSheet })
        sheet.finished.connect(function (result) {
            const index = host.stack.indexOf(sheet)
            if (index >= 0) {
                const next = host.stack.slice()
                next.splice(index, 1)
                host.stack = next
            }
            if (host.topSheet)
                host.topSheet.forceActiveFocus()
            else if (opener && opener.visible && opener.enabled)
                opener.forceActiveFocus(Qt.TabFocusReason)
            else
                host.lastClosed()
            if (opts.onClosed)
                opts.onClosed(result)
            sheet.destroy()
        })
        stack = stack.concat([sheet])
        sheet.forceActiveFocus()
        return sheet
    }

    // A list sheet: title, items ({label, icon, selected}), style "iconAndText" or "textOnly",
    // and the action called with (sheet, item, index) when a row is tapped; the action decides
    // whether the sheet closes.
    function openList(title, items, style, action, options) {
        return open(listSheet, { title: title, items: items, listStyle: style || "iconAndText",
                                 action: action }, options)
    }

    Component {
        id: listSheet
        ListSheet {}
    }
}
