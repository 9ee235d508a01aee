import QtQuick
import QtQuick.Controls
import Lumivane

// The weapon box: the weapon's picture (a tap opens the weapon picker), the
// weapon-level and refinement sliders. Scaled down to the cell's width.
Rectangle {
    id: box
    objectName: "weaponBox"
    readonly property QtObject cards: PageController.panel("cards")
    signal pictureTapped()

    height: 350
    radius: 10
    color: Qt.rgba(1, 1, 1, 0.8)

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 6
        scale: width > 0 ? Math.min(1, (box.width - 10) / width, (box.height - 10) / height) : 1

        PictureCard {
            objectName: "weaponPicture"
            anchors.horizontalCenter: parent.horizontalCenter
            image: box.cards ? box.cards.weaponImage : ""
            pictureWidth: 200
            pictureHeight: 200
            elevation: 3
            onTapped: box.pictureTapped()
        }

        Repeater {
            model: box.cards ? box.cards.weaponSliders : null
            delegate: SliderRow {
                required property var model
                controlId: model.key
                label: model.label
                from: model.from
                to: model.to
                divisions: model.divisions
                position: model.position
                valueText: model.valueText
                labelWidth: 170
                sliderWidth: 200
            }
        }
    }
}
