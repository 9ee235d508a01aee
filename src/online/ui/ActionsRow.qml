import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import Lumivane

// The actions row: five buttons, the two bar-scale sliders and the credit line.
Rectangle {
    id: row
    objectName: "actionsRow"
    readonly property var actions: PageController.panel("actions")
    width: parent ? parent.width : 0
    height: content.height + 20
    color: "#EEEEEE"

    Column {
        id: content
        // The block sits at the right end of the cell, as wide as its widest
        // line; each line still starts at the block's left.
        readonly property real room: row.width - 20
        y: 10
        width: Math.min(room, flow.childrenRect.width)
        x: 10 + room - width
        spacing: 10

        Flow {
            id: flow
            width: content.room
            spacing: 10
            Repeater {
                model: row.actions ? row.actions.buttons : null
                delegate: Button {
                    id: actionButton
                    required property string key
                    required property string label
                    required property string symbol
                    objectName: "action:" + key
                    text: label
                    highlighted: true
                    onClicked: row.trigger(key)
                    contentItem: Row {
                        spacing: 8
                        Icon {
                            objectName: "actionIcon:" + actionButton.key
                            anchors.verticalCenter: parent.verticalCenter
                            name: actionButton.symbol
                            color: "white"
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: actionButton.text
                            font: actionButton.font
                            color: "white"
                        }
                    }
                }
            }
            Repeater {
                model: row.actions ? row.actions.sliders : null
                delegate: SliderRow {
                    required property var model
                    controlId: model.key
                    label: model.label
                    from: model.from
                    to: model.to
                    divisions: model.divisions
                    position: model.position
                    valueText: model.valueText
                    pixelSize: 15
                    // The row is 300 wide: the label takes what its text needs
                    // (at most 110), the slider the rest.
                    labelWidth: Math.min(110, labelImplicitWidth)
                    sliderWidth: 300 - spacing - labelWidth
                    activeColor: model.selectedColor
                    inactiveColor: model.backgroundColor
                }
            }
        }
        SelectableText {
            objectName: "creditLine"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Lumivane, a damage calculator")
        }
    }

    function trigger(key) {
        if (key === "paste") row.actions.pasteBuild()
        else if (key === "export") {
            if (row.actions.prepareExport()) {
                // The dialog proposes the name in the user's documents, not in "/".
                saveDialog.currentFolder = StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
                saveDialog.selectedFile = saveDialog.currentFolder + "/" + row.actions.exportFileName
                saveDialog.open()
            }
        }
        else if (key === "import") openDialog.open()
        else if (key === "share") row.actions.shareBuild()
        else if (key === "uid") uidDialog.active = true
    }

    FileDialog {
        id: openDialog
        objectName: "importFileDialog"
        nameFilters: [qsTr("files") + " (*.txt)"]
        fileMode: FileDialog.OpenFile
        onAccepted: row.actions.importFrom(selectedFile)
    }
    FileDialog {
        id: saveDialog
        objectName: "exportFileDialog"
        nameFilters: [qsTr("files") + " (*.txt)"]
        fileMode: FileDialog.SaveFile
        onAccepted: row.actions.exportTo(selectedFile)
    }
    // Made anew at each opening, so a count-down stops with its dialog.
    Loader {
        id: uidDialog
        active: false
        sourceComponent: UidImportDialog {
            onClosed: {
                PageController.setLabel(undefined)
                Qt.callLater(() => uidDialog.active = false)
            }
        }
        onLoaded: item.open()
    }
}
