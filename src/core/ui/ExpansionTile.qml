import QtQuick
import Lumivane

// An expansion tile: a header (a plain title, or any item given as
// `header`) with a chevron, and below it the tile's children while it is
// expanded. The open state is not the tile's own: the owner keeps it (in C++,
// by key, so it survives delegates being rebuilt) and binds `expanded`; a tap
// on the header only emits toggled(wanted).
Column {
    id: tile
    property string title
    property real titleSize: 15
    property color titleColour: "black"
    // Drawn instead of the title text when set.
    property Component header: null
    property bool expanded: false
    // Room between the children while open.
    property real childSpacing: 0
    default property alias content: body.data

    signal toggled(bool wanted)

    width: parent ? parent.width : 0

    Item {
        id: headerRow
        width: tile.width
        height: Math.max(headerLoader.height, chevron.height, 40)

        Loader {
            id: headerLoader
            anchors.verticalCenter: parent.verticalCenter
            width: headerRow.width - chevron.width - 8
            sourceComponent: tile.header ? tile.header : plainTitle
        }

        Component {
            id: plainTitle
            Text {
                text: tile.title
                color: tile.titleColour
                font.pixelSize: tile.titleSize
                wrapMode: Text.Wrap
            }
        }

        Text {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            horizontalAlignment: Text.AlignHCenter
            // Two glyphs rather than one turned: a rotated text needs shader
            // variants of its own under software GL.
            text: tile.expanded ? "\u25B4" : "\u25BE"
            font.pixelSize: 18
            color: "#757575"
        }

        // Above the header's content: a tap anywhere on the header toggles,
        // while drags still reach a scrolling title below (passive grab).
        Item {
            objectName: tile.objectName ? tile.objectName + ":header" : ""
            anchors.fill: parent
            TapHandler {
                onTapped: tile.toggled(!tile.expanded)
            }
        }
    }

    Column {
        id: body
        objectName: tile.objectName ? tile.objectName + ":body" : ""
        width: tile.width
        visible: tile.expanded
        spacing: tile.childSpacing
    }
}
