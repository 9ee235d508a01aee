import QtQuick
import Lumivane

// "EnemyDefence Panel": the enemy level and the DEF reduction assumed, each a
// centred continuous slider row scaled down to fit.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("enemyPanels")
    objectName: "enemyDefencePanel"
    title: panel ? panel.defenceTitle : ""

    Repeater {
        model: box.panel ? box.panel.defence : null
        delegate: Item {
            width: box.contentWidth
            height: slider.height * slider.scale
            SliderRow {
                id: slider
                anchors.horizontalCenter: parent.horizontalCenter
                transformOrigin: Item.Top
                scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
                controlId: model.key
                label: model.label
                from: model.from
                to: model.to
                divisions: model.divisions
                position: model.position
                valueText: model.valueText
                pixelSize: 15
            }
        }
    }
}
