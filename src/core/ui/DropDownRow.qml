import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// An optional label and a drop-down for one drop-down control. The shown item
// comes from the model (none when the stored value is no item's); choosing
// one hands its value to PageController.applyControl.
Row {
    id: row
    property string controlId
    property string label
    property var items: []
    property var itemValues: []
    property int currentIndex: -1
    // Text size of each item in the list; items beyond it use pixelSize.
    property var itemPixelSizes: []
    property real pixelSize: 15
    property real boxWidth: 110
    property real boxHeight: 50
    property color textColor: "black"
    // A narrow box: small padding and arrow, so the whole item fits.
    property bool compact: false
    readonly property ComboBox comboBox: box

    objectName: "dropDownRow:" + controlId
    spacing: 4

    function sizeOf(i) {
        return i >= 0 && i < itemPixelSizes.length ? itemPixelSizes[i] : pixelSize
    }

    Label {
        visible: row.label.length > 0
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.textColor
        font.pixelSize: row.pixelSize
    }

    ComboBox {
        id: box
        background.layer.enabled: false
        ElevationShadow { control: box }
        // The style builds its list's shadow layer (an effect item tree) with
        // the box; it is needed only while the list is open.
        Component.onCompleted: popup.background.layer.enabled = Qt.binding(() => popup.visible)
        objectName: row.controlId
        width: row.boxWidth
        height: row.boxHeight
        anchors.verticalCenter: parent.verticalCenter
        model: row.items
        currentIndex: row.currentIndex
        // A new item list (a language switch) puts the box back on its first
        // item; the stored value decides again.
        onModelChanged: currentIndex = Qt.binding(function () { return row.currentIndex })
        displayText: currentIndex >= 0 ? currentText : ""
        font.pixelSize: row.sizeOf(currentIndex)
        onActivated: function (index) {
            if (index >= 0 && index < row.itemValues.length)
                PageController.applyControl(row.controlId, row.itemValues[index])
            currentIndex = Qt.binding(function () { return row.currentIndex })
        }
        delegate: ItemDelegate {
            required property int index
            required property string modelData
            width: box.popup.width
            text: modelData
            font.pixelSize: row.sizeOf(index)
            highlighted: box.highlightedIndex === index
        }
        popup.width: Math.max(box.width, 200)

        Binding {
            when: row.compact
            target: box
            property: "leftPadding"
            value: 4
        }
        Binding {
            when: row.compact
            target: box
            property: "rightPadding"
            value: 18
        }
        Binding {
            when: row.compact
            target: box.indicator
            property: "width"
            value: 16
        }
        Binding {
            when: row.compact
            target: box.indicator
            property: "height"
            value: 16
        }
        Binding {
            when: row.compact
            target: box.indicator
            property: "x"
            value: box.width - 18
        }
        Binding {
            when: row.compact
            target: box
            property: "contentItem"
            value: Label {
                text: box.displayText
                font: box.font
                color: box.Material.foreground
                verticalAlignment: Text.AlignVCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
            }
        }
    }
}
