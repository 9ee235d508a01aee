import QtQuick
import QtQuick.Controls
import Lumivane

// One card of the Panel Analysis dialog: a box of fixed size whose items (icon,
// target line, subtitle, rows) share out its free height evenly before, between
// and after them. The box keeps its size and is scaled down (never up) to the
// width it is given, text and icon alike, except that no text goes below 9 px
// on screen (a phone shrinks a 500-wide card to about half). The whole card
// is one tap target.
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
    // A text size in the box that shows at least 9 px once the box is scaled.
    function readable(size) { return Math.max(size, Math.ceil(9 / fit)) }

    signal chosen()

    objectName: "analysisCard:" + key
    implicitHeight: cardHeight * fit

    FontMetrics {
        id: rowFont
        font.pixelSize: card.readable(15)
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
                                            + rowsHeight
        readonly property real rowsHeight: {
            let sum = 0
            for (let i = 0; i < rowRepeater.count; ++i) {
                const row = rowRepeater.itemAt(i)
                if (row)
                    sum += row.height
            }
            return sum
        }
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
                objectName: "analysisSubtitle"
                text: card.subtitle
                color: "black"
                font.pixelSize: card.readable(10)
            }

            Repeater {
                id: rowRepeater
                model: card.rows
                // Two pairs on one line; on a phone, where the text is set
                // larger than the box was drawn for, the second pair wraps
                // under the first rather than run past the card's edge.
                delegate: Flow {
                    required property string key
                    required property bool paired
                    required property string leftLabel
                    required property string leftGain
                    required property string leftColor
                    required property string rightLabel
                    required property string rightGain
                    required property string rightColor
                    objectName: "analysisRow:" + key
                    width: box.width
                    spacing: 10

                    Row {
                        spacing: 10
                        Label { objectName: "leftLabel"; text: leftLabel; color: leftColor; font.pixelSize: rowFont.font.pixelSize }
                        Label { objectName: "leftGain"; text: leftGain; color: leftColor; font.pixelSize: rowFont.font.pixelSize }
                    }
                    Row {
                        visible: paired
                        spacing: 10
                        Label { objectName: "rightLabel"; text: rightLabel; color: rightColor; font.pixelSize: rowFont.font.pixelSize }
                        Label { objectName: "rightGain"; text: rightGain; color: rightColor; font.pixelSize: rowFont.font.pixelSize }
                    }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: card.chosen()
    }
}
