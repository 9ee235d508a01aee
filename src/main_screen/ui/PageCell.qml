import QtQuick
import QtQuick.Controls

// One cell of the responsive row: centres its content and scrolls inside
// itself when the content is taller than the cell.
Rectangle {
    id: cell
    property color tint: "white"
    default property alias content: inner.data
    readonly property real implicitContentHeight: inner.childrenRect.height
    color: tint
    // Only a cell whose content overflows needs a clip (each splits the draw batches).
    clip: inner.childrenRect.height > height

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, inner.childrenRect.height)
        boundsBehavior: Flickable.StopAtBounds
        interactive: inner.childrenRect.height > height
        ScrollBar.vertical: ScrollBar {}
        Item {
            id: inner
            width: parent.width
            height: childrenRect.height
            y: Math.max(0, (cell.height - childrenRect.height) / 2)
        }
    }
}
