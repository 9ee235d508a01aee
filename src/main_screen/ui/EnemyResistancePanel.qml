import QtQuick
import Lumivane

// "EnemyResistance Panel": the enemy drop-down, then the eight resistances
// after every reduction, one coloured column per element, made smaller to fit.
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

    // Laid out at the size that fits (fonts and spacing from the natural
    // widths) rather than scaled: a scaled text needs shader variants of its
    // own under software GL.
    FontMetrics { id: labelMetrics; font.pixelSize: 15 }
    FontMetrics { id: valueMetrics; font.pixelSize: 30 }

    Item {
        width: box.contentWidth
        height: columns.height + 10
        Row {
            id: columns
            // Bumped as delegates come and go, so the sum below is taken again.
            property int revision: 0
            readonly property real naturalWidth: {
                void revision;
                let sum = 15 * Math.max(0, columnRepeater.count - 1);
                for (let i = 0; i < columnRepeater.count; ++i) {
                    const column = columnRepeater.itemAt(i);
                    if (column)
                        sum += column.naturalWidth;
                }
                return sum;
            }
            readonly property real fit: naturalWidth > parent.width && parent.width > 0 ? parent.width / naturalWidth : 1
            // The fonts' whole pixel sizes leave the row a little short of the
            // width: the gaps take up the rest, as the scaled row filled it.
            readonly property real columnsWidth: {
                void revision;
                let sum = 0;
                for (let i = 0; i < columnRepeater.count; ++i) {
                    const column = columnRepeater.itemAt(i);
                    if (column)
                        sum += column.width;
                }
                return sum;
            }
            y: 10
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: fit < 1 && columnRepeater.count > 1
                     ? Math.max(0, (parent.width - columnsWidth) / (columnRepeater.count - 1)) : 15
            Repeater {
                id: columnRepeater
                model: box.panel ? box.panel.columns : null
                onItemAdded: ++columns.revision
                onItemRemoved: ++columns.revision
                delegate: Column {
                    objectName: "resistance:" + model.key
                    readonly property real naturalWidth: Math.max(labelMetrics.advanceWidth(model.label),
                                                                  valueMetrics.advanceWidth(model.value))
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: model.label
                        color: model.colour
                        font.pixelSize: Math.floor(15 * columns.fit)
                        lineHeight: 1.1
                    }
                    Text {
                        objectName: "resistance:" + model.key + ":value"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: model.value
                        color: "black"
                        font.pixelSize: Math.floor(30 * columns.fit)
                    }
                }
            }
        }
    }
}
