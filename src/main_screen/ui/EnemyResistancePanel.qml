import QtQuick
import Lumivane

// "EnemyResistance Panel": the enemy drop-down, then the eight resistances
// after every reduction, one coloured column per element, scaled down to fit.
PanelBox {
    id: box
    readonly property var panel: PageController.panel("enemyPanels")
    objectName: "enemyResistancePanel"
    title: panel ? panel.resistanceTitle : ""

    Repeater {
        model: box.panel ? box.panel.enemyType : null
        delegate: Item {
            width: box.contentWidth
            height: dropDown.height * dropDown.scale
            DropDownRow {
                id: dropDown
                anchors.horizontalCenter: parent.horizontalCenter
                transformOrigin: Item.Top
                scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
                controlId: model.key
                label: model.label
                items: model.items
                itemValues: model.itemValues
                currentIndex: model.currentIndex
                boxWidth: 280
                pixelSize: 15
            }
        }
    }

    Item {
        width: box.contentWidth
        height: columns.height * columns.scale + 10
        Row {
            id: columns
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            transformOrigin: Item.Top
            scale: implicitWidth > parent.width && implicitWidth > 0 ? parent.width / implicitWidth : 1
            spacing: 15
            Repeater {
                model: box.panel ? box.panel.columns : null
                delegate: Column {
                    objectName: "resistance:" + model.key
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: model.label
                        color: model.colour
                        font.pixelSize: 15
                        lineHeight: 1.1
                    }
                    Text {
                        objectName: "resistance:" + model.key + ":value"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: model.value
                        color: "black"
                        font.pixelSize: 30
                    }
                }
            }
        }
    }
}
