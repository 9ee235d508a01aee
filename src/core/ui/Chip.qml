import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A filter or choice chip. It is not a checkable button: `selected` comes from
// the model and a tap only emits tapped(), so a refused or display-only tap
// keeps showing the state. A filter chip shows a check mark while selected.
// The tooltip appears above the chip while the pointer rests on it or after a
// long press.
Rectangle {
    id: chip
    property string text
    property string tooltip
    property bool selected: false
    property bool checkmark: true
    // "#RRGGBB"; empty: the theme's chip colours.
    property string selectedColor
    property string backgroundColor
    // Widest the chip may grow; a longer label wraps.
    property real maxWidth: 100000
    property real pixelSize: 14

    signal tapped()

    readonly property bool showsCheck: checkmark && selected
    readonly property real padding: 12
    // A long press shows the tooltip until the finger lifts.
    property bool held: false

    // The label's one-line width. A glyph may reach past its advance ("ATK"
    // ends in a K that does), and a wrapping text narrower than its ink
    // breaks the word, so the wider of advance and ink counts, plus a pixel.
    readonly property real textWidth: Math.ceil(Math.max(metrics.advanceWidth, metrics.boundingRect.width)) + 1
    implicitWidth: Math.min(maxWidth, textWidth + padding * 2 + (showsCheck ? check.width + 4 : 0))
    implicitHeight: Math.max(32, label.height + 12)
    width: implicitWidth
    height: implicitHeight
    radius: 16
    // Pressed: shaded by a tenth of black, mixed into the colour rather than
    // laid over it by an item of its own on every chip.
    color: Qt.tint(selected ? (selectedColor.length > 0 ? selectedColor : "#BDBDBD")
                            : (backgroundColor.length > 0 ? backgroundColor : "#E0E0E0"),
                   tap.pressed ? "#1a000000" : "transparent")

    // The label's one-line width (a wrapping text's own width follows its width).
    TextMetrics {
        id: metrics
        font: label.font
        text: chip.text
    }

    Icon {
        id: check
        objectName: chip.objectName ? chip.objectName + ":check" : ""
        visible: chip.showsCheck
        x: chip.padding
        anchors.verticalCenter: parent.verticalCenter
        name: "check"
        size: chip.pixelSize + 4
        color: Qt.rgba(0, 0, 0, 0.87)
    }

    Text {
        id: label
        objectName: chip.objectName ? chip.objectName + ":label" : ""
        x: chip.padding + (chip.showsCheck ? check.width + 4 : 0)
        width: Math.min(chip.textWidth, chip.maxWidth - x - chip.padding)
        anchors.verticalCenter: parent.verticalCenter
        text: chip.text
        font.pixelSize: chip.pixelSize
        color: Qt.rgba(0, 0, 0, 0.87)
        wrapMode: Text.Wrap
    }

    HoverHandler {
        id: hover
        onHoveredChanged: chip.makeTip()
    }
    TapHandler {
        id: tap
        onTapped: chip.tapped()
        onLongPressed: {
            chip.makeTip()
            chip.held = true
        }
        onPressedChanged: if (!pressed) chip.held = false
    }

    // The tooltip is a popup of its own: made the first time it may show,
    // not with each of the page's chips.
    property ToolTip tip: null
    function makeTip() {
        if (!tip && tooltip.length > 0)
            tip = tipComponent.createObject(chip)
    }
    Component {
        id: tipComponent
        ToolTip {
            y: -height - 4
            text: chip.tooltip
            visible: chip.tooltip.length > 0 && (hover.hovered || chip.held)
            delay: 500
        }
    }
}
