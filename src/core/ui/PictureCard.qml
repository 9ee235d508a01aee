import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A picture on a raised card with rounded corners, fitted inside its box, and
// an optional caption below. The picture is a tap target when tappable.
Column {
    id: card
    property string image          // asset path under images/
    property real pictureWidth: 150
    property real pictureHeight: 150
    property real pictureRadius: 10
    property int elevation: 3
    property string caption
    property real captionPixelSize: 20
    property bool tappable: true
    // The scale an ancestor draws the card at (a picker row shrunk to a
    // phone): the picture is drawn for its size on screen, so its caption is
    // left out when it would be too small to read there.
    property real shownScale: 1
    // Drawn without its lettering, where the card's place names what it shows.
    property bool plain: false

    signal tapped()

    spacing: 4

    Rectangle {
        objectName: card.objectName + ":picture"
        width: card.pictureWidth
        height: card.pictureHeight
        radius: card.pictureRadius
        color: "white"
        CardShadow {
            elevation: card.elevation
            radius: card.pictureRadius
        }

        Image {
            anchors.fill: parent
            anchors.margins: 4
            // The locale redraws captions in the new language; the size is the
            // shown size, which Qt scales by the device pixel ratio.
            source: card.image.length > 0
                    ? "image://assets/" + card.image + "?" + AppShell.locale + (card.plain ? "&plain" : "") : ""
            sourceSize: Qt.size(Math.round(width * card.shownScale), Math.round(height * card.shownScale))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        MouseArea {
            anchors.fill: parent
            enabled: card.tappable
            cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: card.tapped()
        }
    }

    Label {
        visible: card.caption.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        text: card.caption
        color: "black"
        font.pixelSize: card.captionPixelSize
    }
}
