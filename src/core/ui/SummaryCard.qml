import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A raised card listing lines of text, centred; the whole card is a tap target.
Rectangle {
    id: card
    property var lines: []
    property int elevation: 1
    property real pixelSize: 12

    signal tapped()

    width: 170
    height: 100
    radius: 4
    color: "white"
    CardShadow {
        elevation: card.elevation
        radius: card.radius
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        // Lines that wrap past the card's height shrink together to fit it.
        scale: Math.min(1, (card.height - 8) / Math.max(1, height))
        Repeater {
            model: card.lines
            Label {
                required property string modelData
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                color: "black"
                font.pixelSize: card.pixelSize
                // A long line wraps rather than shrinking past legibility.
                wrapMode: Text.Wrap
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
