import QtQuick

// The shadow of a raised card, drawn as two soft rectangles under its parent
// (z below 0). An effect layer per card would cost an offscreen texture and a
// blur on every frame where rendering is done in software.
Item {
    id: shadow
    property int elevation: 1
    property real radius: 0

    z: -1
    anchors.fill: parent
    visible: elevation > 0

    Rectangle {
        x: -shadow.elevation * 0.5
        y: shadow.elevation * 0.5
        width: parent.width + shadow.elevation
        height: parent.height + shadow.elevation
        radius: shadow.radius + shadow.elevation * 0.5
        color: Qt.rgba(0, 0, 0, 0.08)
    }
    Rectangle {
        y: Math.max(1, shadow.elevation * 0.5)
        width: parent.width
        height: parent.height
        radius: shadow.radius
        color: Qt.rgba(0, 0, 0, 0.16)
    }
}
