import QtQuick
import Lumivane

// The box of every stat and damage panel: 10 px outer margin and inner
// padding, white at 80 % opacity, corners of radius 10, a 20 px title and
// 10 px below it. Children stack in a column as wide as contentWidth.
Item {
    id: box
    property string title
    readonly property real contentWidth: Math.max(0, width - 40)
    default property alias content: body.data

    width: parent ? parent.width : 0
    height: frame.height + 20

    Rectangle {
        id: frame
        objectName: box.objectName ? box.objectName + ":frame" : ""
        x: 10
        y: 10
        width: box.width - 20
        height: column.height + 20
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.8)

        Column {
            id: column
            x: 10
            y: 10
            width: box.contentWidth
            spacing: 10
            SelectableText {
                objectName: box.objectName ? box.objectName + ":title" : ""
                width: parent.width
                wrapMode: TextEdit.Wrap
                text: box.title
                font.pixelSize: 20
            }
            Column {
                id: body
                width: parent.width
            }
        }
    }
}
