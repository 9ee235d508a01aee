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
    // A narrow box: small padding and arrow, and an item too long for one
    // line wraps onto a second one.
    property bool compact: false
    // The scale the box is drawn at (a card scaled down to a phone's width):
    // the compact form keeps its text and arrow at their own sizes on screen.
    property real viewScale: 1
    // Draw the whole box, without the style's margins above and below, to
    // make room for a second line of text.
    property bool wholeBox: false
    // The compact form's padding before the text.
    property real edgePadding: 2
    // The chevron stays 8 px wide on screen.
    readonly property real arrowSize: Math.min(boxHeight, 16 / viewScale)
    readonly property real smallestSize: {
        let least = pixelSize
        for (let i = 0; i < itemPixelSizes.length; ++i)
            least = Math.min(least, itemPixelSizes[i])
        return least
    }
    readonly property ComboBox comboBox: box
    // Widest the row may be: a longer label wraps (three lines at most) and
    // shrinks (to 11 px at least) before the row grows past it.
    property real maxWidth: 100000
    readonly property real minimumLabelWidth: 56
    readonly property real labelWidth: Math.ceil(Math.max(labelMetrics.advanceWidth, labelMetrics.boundingRect.width)) + 1
    // The narrowest the row can be without being scaled down.
    readonly property real minimumWidth: boxWidth
        + (label.length > 0 ? spacing + Math.min(labelWidth, minimumLabelWidth) : 0)

    objectName: "dropDownRow:" + controlId
    spacing: 4

    function sizeOf(i) {
        return i >= 0 && i < itemPixelSizes.length ? itemPixelSizes[i] : pixelSize
    }

    // The label's one-line width (a wrapping text's own width follows its width).
    TextMetrics {
        id: labelMetrics
        font.pixelSize: row.pixelSize
        text: row.label
    }

    Label {
        objectName: row.controlId + ":label"
        visible: row.label.length > 0
        width: Math.min(row.labelWidth, Math.max(row.minimumLabelWidth, row.maxWidth - row.spacing - row.boxWidth))
        height: row.boxHeight
        anchors.verticalCenter: parent.verticalCenter
        verticalAlignment: Text.AlignVCenter
        text: row.label
        color: row.textColor
        font.pixelSize: row.pixelSize
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        fontSizeMode: Text.Fit
        minimumPixelSize: 11
        elide: Text.ElideRight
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
        // The list stands outside any scaled card, so its items take their
        // sizes as they are; a long one wraps.
        delegate: ItemDelegate {
            id: option
            required property int index
            required property string modelData
            objectName: row.controlId + ":item" + index
            width: box.popup.width
            text: modelData
            font.pixelSize: row.sizeOf(index)
            highlighted: box.highlightedIndex === index
            contentItem: Label {
                text: option.text
                font: option.font
                color: option.Material.foreground
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }
        }
        popup.width: Math.max(box.width, 200)

        Binding {
            when: row.wholeBox
            target: box
            property: "topInset"
            value: 0
        }
        Binding {
            when: row.wholeBox
            target: box
            property: "bottomInset"
            value: 0
        }
        // The compact form: small padding, a chevron from the icon font, and
        // the item's text at its own size on screen (the box may stand in a
        // card scaled down to a phone's width): a long item wraps onto a
        // second line; only one that fits neither one line nor two is made
        // smaller, to fit one line, and never below the smallest item's size.
        // The text keeps inside the drawn box.
        Binding {
            when: row.compact
            target: box
            property: "topPadding"
            value: box.topInset
        }
        Binding {
            when: row.compact
            target: box
            property: "bottomPadding"
            value: box.bottomInset
        }
        Binding {
            when: row.compact
            target: box
            property: "leftPadding"
            value: row.edgePadding
        }
        // The chevron fills the middle half of its glyph's square; the text
        // may run up to a small gap before it.
        Binding {
            when: row.compact
            target: box
            property: "rightPadding"
            value: row.arrowSize * 0.6 + 1
        }
        Binding {
            when: row.compact
            target: box
            property: "indicator"
            value: Icon {
                objectName: row.controlId + ":arrow"
                name: "expand_more"
                size: row.arrowSize
                x: box.width - size * 0.85
                y: (box.height - height) / 2
                color: box.Material.foreground
            }
        }
        Binding {
            when: row.compact
            target: box
            property: "contentItem"
            value: Label {
                id: shown
                // Whole pixels (as fonts take them), rounded up to keep the size on screen.
                readonly property int wanted: Math.ceil(row.sizeOf(box.currentIndex) / row.viewScale - 0.001)
                readonly property int least: Math.min(wanted, Math.ceil(row.smallestSize / row.viewScale - 0.001))
                objectName: row.controlId + ":shown"
                text: box.displayText
                color: box.Material.foreground
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: probe.implicitWidth <= width || 2 * probe.implicitHeight * lineHeight <= height
                                ? wanted : Math.max(least, Math.floor(wanted * width / probe.implicitWidth))
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                lineHeight: 0.95
                elide: Text.ElideRight

                // The text on one line at its own size (a fallback font for
                // Chinese or Japanese sets the line's height).
                Text {
                    id: probe
                    visible: false
                    font.pixelSize: shown.wanted
                    text: shown.text
                }
            }
        }
    }
}
