import QtQuick

// A text the user can select and copy but not change (read-only: no cut or
// paste). lineHeight spreads the line like a line-height factor would.
// A plain drag is left to the scrolling area around the text; a double click
// or a press-and-hold selects the word there, after which a drag extends the
// selection (and Ctrl+C copies) until the text loses focus.
// A plain Text draws it: the page shows about a thousand of these and changes
// many on every input, and a text edit lays out a whole document for each
// change. The read-only editor exists only while the user selects.
Item {
    id: root
    property alias text: label.text
    property alias color: label.color
    property alias font: label.font
    property alias wrapMode: label.wrapMode
    property alias horizontalAlignment: label.horizontalAlignment
    property alias contentWidth: label.contentWidth
    property alias contentHeight: label.contentHeight
    property real lineHeight: 1.0
    property bool selecting: false
    readonly property bool readOnly: true
    // The read-only editor while the user selects, else null. Made from a
    // component rather than held by a Loader: a Loader is an item of its own,
    // and the page shows about a thousand of these.
    property Item editor: null
    readonly property string selectedText: editor ? editor.selectedText : ""

    implicitWidth: label.implicitWidth
    height: Math.ceil(label.contentHeight * lineHeight)

    function selectWordAt(position) {
        selecting = true
        if (!editor)
            editor = editorComponent.createObject(root)
        const edit = editor
        edit.forceActiveFocus()
        edit.cursorPosition = edit.positionAt(position.x, position.y)
        edit.selectWord()
    }

    Text {
        id: label
        anchors.fill: parent
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        color: "black"
        verticalAlignment: Text.AlignVCenter
        visible: !root.editor
    }

    onSelectingChanged: if (!selecting && editor) {
        editor.destroy()
        editor = null
    }

    Component {
        id: editorComponent
        TextEdit {
            anchors.fill: parent
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: true
            textFormat: TextEdit.PlainText
            text: label.text
            color: label.color
            font: label.font
            wrapMode: label.wrapMode
            horizontalAlignment: label.horizontalAlignment
            verticalAlignment: TextEdit.AlignVCenter
            onActiveFocusChanged: if (!activeFocus) root.selecting = false
        }
    }

    TapHandler {
        enabled: !root.selecting
        onDoubleTapped: function (eventPoint) { root.selectWordAt(eventPoint.position) }
        onLongPressed: root.selectWordAt(point.position)
    }
}
