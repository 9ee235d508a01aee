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
            TextMetrics {
                id: widest
                font: slider.labelFont
                text: model.label.replace(/\d+(?=\D*$)/, "000")
            }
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
                // As wide as the label with the widest figure (three digits):
                // the track holds still under a dragging finger.
                labelWidth: Math.max(labelImplicitWidth, Math.ceil(widest.advanceWidth))
                pixelSize: 15
            }
        }
    }
}
