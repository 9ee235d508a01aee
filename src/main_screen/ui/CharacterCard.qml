import QtQuick
import QtQuick.Controls
import Lumivane

// The character card: the splash picture over the whole cell, the element and
// name box, and the level, talent and constellation sliders. Rows keep their
// natural size and are scaled down (never up) to the cell's width.
Item {
    id: card
    objectName: "characterCard"
    readonly property QtObject cards: PageController.panel("cards")
    // The cell is as high as the page-height value.
    readonly property real cellHeight: {
        const layout = PageController.cellLayout(Window.width, Window.height)
        return layout.length > 0 && layout[0].height > 0 ? layout[0].height : 800
    }

    width: parent ? parent.width : 0
    height: Math.max(cellHeight, column.height * column.scale)

    Image {
        objectName: "characterSplash"
        anchors.fill: parent
        // Plain: no initials. The free band between the name plate and the
        // sliders moves with the width and the page height, so letters drawn
        // into the picture would end up under a box; the plate above already
        // shows the element and the name.
        source: card.cards && card.cards.splashImage.length > 0
                ? "image://assets/" + card.cards.splashImage + "?" + AppShell.locale + "&plain" : ""
        // Drawn at half the card's size and scaled up smoothly: a soft
        // gradient and a faint glyph lose nothing a player sees, and the card
        // (a picture and its texture, both kept while shown) costs a quarter.
        sourceSize: Qt.size(Math.ceil(width / 2), Math.ceil(height / 2))
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    Column {
        id: column
        readonly property real naturalWidth: Math.max(nameBox.width, sliderBox.width)
        // The name box starts at the top of the card; shrinking keeps it there.
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        transformOrigin: Item.Top
        scale: naturalWidth > 0 ? Math.min(1, (card.width - 20) / naturalWidth) : 1

        Rectangle {
            id: nameBox
            objectName: "characterNamePlate"
            anchors.horizontalCenter: parent.horizontalCenter
            width: nameRow.width + 20
            height: nameRow.height + 10
            radius: 10
            color: Qt.rgba(0, 0, 0, 0.3)

            Row {
                id: nameRow
                anchors.centerIn: parent
                spacing: 10
                Image {
                    objectName: "characterElement"
                    height: 100
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    source: card.cards && card.cards.elementIcon.length > 0 ? "image://assets/" + card.cards.elementIcon + "?" + AppShell.locale : ""
                    sourceSize: Qt.size(100, 100)
                    fillMode: Image.PreserveAspectFit
                }
                Label {
                    objectName: "characterName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.cards ? card.cards.characterName : ""
                    color: "white"
                    font.pixelSize: 40
                }
            }
        }

        Item { width: 1; height: 200 }

        Rectangle {
            id: sliderBox
            objectName: "characterSliderBox"
            width: 450
            height: 400
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.8)

            Column {
                anchors.centerIn: parent
                Repeater {
                    model: card.cards ? card.cards.characterSliders : null
                    delegate: Item {
                        required property var model
                        width: 440
                        height: 76
                        SliderRow {
                            anchors.verticalCenter: parent.verticalCenter
                            controlId: model.key
                            label: model.label
                            from: model.from
                            to: model.to
                            divisions: model.divisions
                            position: model.position
                            valueText: model.valueText
                            labelWidth: 240
                            sliderWidth: 200
                        }
                    }
                }
            }
        }
    }
}
