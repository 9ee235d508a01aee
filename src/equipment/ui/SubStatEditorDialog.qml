import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The sub-stat editor of one artifact piece (1 flower .. 5 circlet). Every
// control writes the state at once and the page behind follows; there is no
// confirm and no cancel: the dialog closes only by dismissal (a tap outside,
// Escape or back).
Dialog {
    id: dialog
    objectName: "subStatEditorDialog"
    property int piece: 1
    modal: true
    // The style's shadow layer (an effect item tree) exists only while the
    // dialog shows; closed, it would be built at start for nothing.
    background.layer.enabled: visible
    // Centred on whole pixels and whole-pixel sized: the frame is drawn
    // through the shadow layer, which between pixels blurs its edges and
    // leaves specks off its corners.
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: editor.title
    padding: 12
    height: Math.ceil(Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 32 : implicitHeight))
    // On a window narrower than the rows the rows are scaled down, so the
    // right arrows stay on screen.
    width: Math.ceil(Math.min(implicitWidth, Overlay.overlay ? Overlay.overlay.width - 32 : implicitWidth))
    readonly property real roomWidth: (Overlay.overlay ? Overlay.overlay.width - 32 : Infinity) - leftPadding - rightPadding

    SubStatEditor {
        id: editor
        piece: dialog.piece
        active: dialog.visible
    }

    contentItem: Flickable {
        id: list
        objectName: "subStatRows:" + dialog.piece
        implicitWidth: rows.width
        // As tall as the rows are shown (scaled down on a phone), so no blank
        // band is left under the last one.
        implicitHeight: rows.height * rows.scale
        contentWidth: rows.width * rows.scale
        contentHeight: rows.height * rows.scale
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: rows
            transformOrigin: Item.TopLeft
            // From the room the window leaves, not from the list's own width,
            // which the dialog's size (and so this height) decides.
            scale: Math.min(1, dialog.roomWidth / Math.max(1, rows.width))
            Repeater {
                model: editor.rows
                delegate: Item {
                    id: row
                    required property int index
                    required property bool checked
                    required property string label
                    required property string valueText
                    required property real sliderMaximum
                    required property real sliderPosition
                    objectName: "subStat:" + dialog.piece + ":" + index
                    width: line.x + line.width
                    height: Math.max(box.height, line.height) + 4

                    // A tap on the row outside its controls only rebuilds the page.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: editor.tapRow(row.index)
                    }

                    CheckBox {
                        id: box
                        objectName: "subStatCheck:" + dialog.piece + ":" + row.index
                        anchors.verticalCenter: parent.verticalCenter
                        // The tick comes from the state, so a refused tick shows empty again.
                        checkable: false
                        checked: row.checked
                        onClicked: editor.toggle(row.index, !row.checked)
                    }

                    Column {
                        id: line
                        x: box.width
                        anchors.verticalCenter: parent.verticalCenter
                        width: 400

                        Item {
                            width: parent.width
                            height: 40
                            RoundButton {
                                objectName: "subStatDown:" + dialog.piece + ":" + row.index
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                flat: true
                                width: 40
                                height: 40
                                padding: 4
                                contentItem: Icon {
                                    name: "arrow_left"
                                    size: 30
                                    color: AppShell.themeFill
                                }
                                onClicked: editor.stepDown(row.index)
                            }
                            Label {
                                objectName: "subStatLabel:" + dialog.piece + ":" + row.index
                                anchors.centerIn: parent
                                text: row.label
                                font.pixelSize: 15
                            }
                            RoundButton {
                                objectName: "subStatUp:" + dialog.piece + ":" + row.index
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                flat: true
                                width: 40
                                height: 40
                                padding: 4
                                contentItem: Icon {
                                    name: "arrow_right"
                                    size: 30
                                    color: AppShell.themeFill
                                }
                                onClicked: editor.stepUp(row.index)
                            }
                        }

                        Slider {
                            id: slider
                            objectName: "subStatSlider:" + dialog.piece + ":" + row.index
                            width: parent.width
                            from: 0
                            to: row.sliderMaximum
                            value: row.sliderPosition
                            Material.accent: AppShell.primary
                            // Only the user's moves write; a rebuild's new value does not.
                            onMoved: editor.slide(row.index, value)
                            ToolTip.visible: pressed
                            ToolTip.text: row.valueText
                        }
                    }
                }
            }
        }
    }
}
