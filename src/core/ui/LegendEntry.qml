import QtQuick
import Lumivane

// A legend row: a 10 x 10 square of the colour, then the label above the value.
Row {
    id: entry
    property color colour: "black"
    property string label
    property string value
    spacing: 2

    Rectangle {
        objectName: entry.objectName ? entry.objectName + ":square" : ""
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        color: entry.colour
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        SelectableText {
            objectName: entry.objectName ? entry.objectName + ":label" : ""
            text: entry.label
            font.pixelSize: 10
            lineHeight: 1.1
        }
        SelectableText {
            objectName: entry.objectName ? entry.objectName + ":value" : ""
            text: entry.value
            font.pixelSize: 10
            lineHeight: 1.1
        }
    }
}
