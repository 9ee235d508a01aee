import QtQuick
import QtQuick.Controls
import Lumivane

// The artifact box: the two set slots (a tap opens that slot's set picker)
// and the five pieces with icon, name, main stat, star and level sliders and
// the sub-stat summary (a tap opens the piece's editor). Laid out at its
// natural size and scaled down to the cell's width.
Item {
    id: box
    objectName: "artifactBox"
    readonly property QtObject cards: PageController.panel("cards")
    readonly property real fit: content.width > 0 ? Math.min(1, (width - 20) / content.width) : 1
    signal setTapped(string slot)
    signal summaryTapped(int piece)

    height: content.height * fit + 20

    Rectangle {
        objectName: "artifactBox:frame"
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.8)
    }

    Column {
        id: content
        x: (box.width - width * box.fit) / 2
        y: 10
        scale: box.fit
        transformOrigin: Item.TopLeft
        spacing: 8

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20
            Repeater {
                model: ["A", "B"]
                delegate: PictureCard {
                    required property string modelData
                    objectName: "setCard" + modelData
                    image: box.cards ? (modelData === "A" ? box.cards.setAImage : box.cards.setBImage) : ""
                    pictureWidth: 150
                    pictureHeight: 150
                    // Drawn for its size on screen: on a phone the set's name
                    // is laid out larger, on two lines.
                    shownScale: box.fit
                    caption: box.cards ? box.cards.setLabel : ""
                    onTapped: box.setTapped(modelData)
                }
            }
        }

        Repeater {
            model: box.cards ? box.cards.pieces : null
            delegate: Row {
                id: piece
                required property var model
                objectName: "pieceRow" + model.piece
                spacing: 6
                height: 104

                // The piece's icon: a tap only writes a console line.
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 50
                    height: 50
                    radius: 4
                    color: "white"
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2
                        source: "image://assets/" + piece.model.icon
                        sourceSize: Qt.size(width, height)
                        fillMode: Image.PreserveAspectFit
                    }
                    MouseArea {
                        objectName: piece.model.tapId
                        anchors.fill: parent
                        onClicked: PageController.applyControl(piece.model.tapId, undefined)
                    }
                }

                Column {
                    width: 110
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        objectName: "pieceName" + piece.model.piece
                        text: piece.model.name
                        color: "black"
                        font.pixelSize: 15
                    }
                    Label {
                        visible: piece.model.fixedMainStat.length > 0
                        width: 110
                        height: 50
                        verticalAlignment: Text.AlignVCenter
                        text: piece.model.fixedMainStat
                        color: "black"
                        // At its size on screen, as the drop-downs' items are.
                        font.pixelSize: Math.ceil(15 / box.fit - 0.001)
                        wrapMode: Text.WordWrap
                    }
                    Repeater {
                        model: piece.model.mainStat
                        delegate: DropDownRow {
                            required property var model
                            controlId: model.key
                            items: model.items
                            itemValues: model.itemValues
                            currentIndex: model.currentIndex
                            itemPixelSizes: piece.model.mainStatSizes
                            boxWidth: 110
                            boxHeight: 50
                            compact: true
                            viewScale: box.fit
                            wholeBox: true
                        }
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: piece.model.sliders
                        delegate: SliderRow {
                            required property var model
                            controlId: model.key
                            label: model.label
                            from: model.from
                            to: model.to
                            divisions: model.divisions
                            position: model.position
                            valueText: model.valueText
                            labelWidth: 70
                            sliderWidth: 75
                            pixelSize: 15
                        }
                    }
                }

                SummaryCard {
                    objectName: "summary" + piece.model.piece
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170
                    height: 100
                    lines: piece.model.summary
                    // The box is scaled down on a phone: larger type keeps the
                    // lines 11 px on screen where they fit; a long one shrinks
                    // its card's lines, to 8 px at the least.
                    pixelSize: Math.min(18, Math.max(12, 11 / box.fit))
                    minimumPixelSize: 8 / box.fit
                    sentence: piece.model.summaryIsPrompt
                    onTapped: box.summaryTapped(piece.model.piece)
                }
            }
        }
    }
}
