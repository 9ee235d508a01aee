import QtQuick
import QtQuick.Controls
import Lumivane

// The artifact box: the two set slots (a tap opens that slot's set picker)
// and the five pieces with icon, name, main stat, star and level sliders and
// the sub-stat summary (a tap opens the piece's editor). Laid out at the size
// that fits the cell's width (lengths and fonts times the fit) rather than
// scaled: a scaled text needs shader variants of its own under software GL.
Item {
    id: box
    objectName: "artifactBox"
    readonly property QtObject cards: PageController.panel("cards")
    // A piece row's width at full size: icon, main stat, sliders (label,
    // gap, track) and summary, with the gaps between them.
    readonly property real naturalWidth: 50 + 6 + 110 + 6 + 70 + 4 + 75 + 6 + 170
    readonly property real fit: width > 20 ? Math.min(1, (width - 20) / naturalWidth) : 1
    // A base font size at the fit, in whole pixels.
    function px(size) { return Math.max(1, Math.round(size * fit)) }
    // The star and level labels' box holds their widest text at their font,
    // whose whole pixels can round up past the fit (10 px at 0.65, where
    // "レベル: 20" no longer fitted 70 times the fit); the track beside it
    // gives up the difference.
    readonly property real sliderLabelWidth: Math.max(70 * fit, Math.ceil(Math.max(starText.implicitWidth,
                                                                                     levelText.implicitWidth)))
    signal setTapped(string slot)
    signal summaryTapped(int piece)

    height: content.height + 20

    // The widest texts of the star and level labels, laid out as they are.
    Label {
        id: starText
        visible: false
        font.pixelSize: box.px(15)
        text: qsTr("Star") + ": 5"
    }
    Label {
        id: levelText
        visible: false
        font.pixelSize: box.px(15)
        text: qsTr("Lv") + ": 20"
    }

    Rectangle {
        objectName: "artifactBox:frame"
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.8)
    }

    Column {
        id: content
        x: (box.width - width) / 2
        y: 10
        spacing: 8 * box.fit

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20 * box.fit
            Repeater {
                model: ["A", "B"]
                delegate: PictureCard {
                    required property string modelData
                    objectName: "setCard" + modelData
                    image: box.cards ? (modelData === "A" ? box.cards.setAImage : box.cards.setBImage) : ""
                    pictureWidth: 150 * box.fit
                    pictureHeight: 150 * box.fit
                    pictureRadius: 10 * box.fit
                    spacing: 4 * box.fit
                    captionPixelSize: box.px(20)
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
                spacing: 6 * box.fit
                height: 104 * box.fit

                // The piece's icon: a tap only writes a console line.
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 50 * box.fit
                    height: 50 * box.fit
                    radius: 4 * box.fit
                    color: "white"
                    Image {
                        anchors.fill: parent
                        anchors.margins: 2 * box.fit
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
                    width: 110 * box.fit
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2 * box.fit
                    Label {
                        objectName: "pieceName" + piece.model.piece
                        text: piece.model.name
                        color: "black"
                        font.pixelSize: box.px(15)
                    }
                    Label {
                        visible: piece.model.fixedMainStat.length > 0
                        width: 110 * box.fit
                        height: 50 * box.fit
                        verticalAlignment: Text.AlignVCenter
                        text: piece.model.fixedMainStat
                        color: "black"
                        // At its own size, as the drop-downs' items are.
                        font.pixelSize: 15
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
                            boxWidth: 110 * box.fit
                            boxHeight: 50 * box.fit
                            compact: true
                            edgePadding: 2 * box.fit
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
                            labelWidth: box.sliderLabelWidth
                            sliderWidth: 75 * box.fit - (box.sliderLabelWidth - 70 * box.fit)
                            spacing: 4 * box.fit
                            pixelSize: box.px(15)
                            fit: box.fit
                        }
                    }
                }

                SummaryCard {
                    objectName: "summary" + piece.model.piece
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170 * box.fit
                    height: 100 * box.fit
                    radius: 4 * box.fit
                    lines: piece.model.summary
                    // On a phone the lines keep 11 px where they fit; a long
                    // one shrinks its card's lines, to 8 px at the least.
                    pixelSize: Math.min(18 * box.fit, Math.max(12 * box.fit, 11))
                    minimumPixelSize: 8
                    sentence: piece.model.summaryIsPrompt
                    onTapped: box.summaryTapped(piece.model.piece)
                }
            }
        }
    }
}
