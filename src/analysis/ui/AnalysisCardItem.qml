import QtQuick
import QtQuick.Controls
import Lumivane

// One card of the Panel Analysis dialog: a box of fixed size whose items (icon,
// target line, subtitle, rows) share out its free height evenly before, between
// and after them. The box keeps its size and is scaled down (never up) to the
// width it is given, text and icon alike. The whole card is one tap target.
Item {
    id: card
    required property string key
    required property bool message
    required property string icon
    required property int cardWidth
    required property int cardHeight
    required property string target
    required property string subtitle
    required property string text
    required property QtObject rows

    readonly property real fit: width > 0 ? Math.min(1, width / cardWidth) : 1

    signal chosen()

    objectName: "analysisCard:" + key
    implicitHeight: cardHeight * fit

    FontMetrics {
        id: rowFont
        font.pixelSize: 15
    }

    Item {
        id: box
        x: Math.max(0, (card.width - card.cardWidth * card.fit) / 2)
        width: card.cardWidth
        height: card.cardHeight
        scale: card.fit
        transformOrigin: Item.TopLeft

        readonly property int itemCount: (iconCard.visible ? 1 : 0) + (card.message ? 1 : 2) + rowRepeater.count
        readonly property real itemsHeight: (iconCard.visible ? iconCard.height : 0) + targetLine.height
                                            + (subtitleLine.visible ? subtitleLine.height : 0)
                                            + rowRepeater.count * rowFont.height
        readonly property real gap: Math.max(0, (height - itemsHeight) / (itemCount + 1))

        Column {
            width: box.width
            y: box.gap
            spacing: box.gap

            PictureCard {
                id: iconCard
                objectName: "analysisIcon"
                visible: card.icon.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                image: card.icon
                pictureWidth: 100
                pictureHeight: 100
                elevation: 3
                // A tap on the icon is a tap on the card.
                tappable: false
            }

            Label {
                id: targetLine
                objectName: "analysisTarget"
                width: box.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: card.message ? card.text : card.target
                color: "black"
                font.pixelSize: 20
            }

            Label {
                id: subtitleLine
                visible: !card.message
                width: box.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: card.subtitle
                color: "black"
                font.pixelSize: 10
            }

            Repeater {
                id: rowRepeater
                model: card.rows
                delegate: Row {
                    required property string key
                    required property bool paired
                    required property string leftLabel
                    required property string leftGain
                    required property string leftColor
                    required property string rightLabel
                    required property string rightGain
                    required property string rightColor
                    objectName: "analysisRow:" + key
                    height: rowFont.height
                    spacing: 10

                    Label { text: leftLabel; color: leftColor; font.pixelSize: 15 }
                    Label { objectName: "leftGain"; text: leftGain; color: leftColor; font.pixelSize: 15 }
                    Label { visible: paired; text: rightLabel; color: rightColor; font.pixelSize: 15 }
                    Label { objectName: "rightGain"; visible: paired; text: rightGain; color: rightColor; font.pixelSize: 15 }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: card.chosen()
    }
}
