import QtQuick

// A text the user can select and copy but not change (read-only: no cut or
// paste). lineHeight spreads the line like a line-height factor would.
// A plain drag is left to the scrolling area around the text; a double click
// or a press-and-hold selects the word there, after which a drag extends the
// selection (and Ctrl+C copies) until the text loses focus.
TextEdit {
    id: text
    property real lineHeight: 1.0
    property bool selecting: false
    readOnly: true
    selectByMouse: selecting
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.NoWrap
    color: "black"
    height: Math.ceil(contentHeight * lineHeight)
    verticalAlignment: TextEdit.AlignVCenter

    onActiveFocusChanged: if (!activeFocus) {
        selecting = false
        deselect()
    }

    function selectWordAt(position) {
        selecting = true
        forceActiveFocus()
        cursorPosition = positionAt(position.x, position.y)
        selectWord()
    }

    TapHandler {
        enabled: !text.selecting
        onDoubleTapped: function (eventPoint) { text.selectWordAt(eventPoint.position) }
        onLongPressed: text.selectWordAt(point.position)
    }
}
