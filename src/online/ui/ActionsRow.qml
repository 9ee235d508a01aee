import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
                    // The theme's colour at a shade that keeps its text readable.
                    Material.accent: AppShell.themeFill
                    background.layer.enabled: false
                    ElevationShadow { control: actionButton }
                    onClicked: row.trigger(key)
                    contentItem: Row {
                        spacing: 8
                        Icon {
                            objectName: "actionIcon:" + actionButton.key
                            anchors.verticalCenter: parent.verticalCenter
                            name: actionButton.symbol
                            color: AppShell.onThemeFill
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: actionButton.text
                            objectName: "actionLabel:" + actionButton.key
                            font: actionButton.font
                            color: AppShell.onThemeFill
                        }
                    }
                }
            }
            Repeater {
                model: row.actions ? row.actions.sliders : null
                // Each slider row is 300 wide: laid out at its natural width
                // (the whole label, never cut) and scaled down to fit, centred
                // on the buttons' line.
                delegate: Item {
                    id: scaleCell
                    required property var model
                    objectName: "scaleCell:" + model.key
                    width: 300
                    height: Math.max(48, scaleRow.height * scaleRow.scale)
                    SliderRow {
                        id: scaleRow
                        anchors.verticalCenter: parent.verticalCenter
                        transformOrigin: Item.Left
                        scale: Math.min(1, parent.width / Math.max(1, width))
                        controlId: scaleCell.model.key
                        label: scaleCell.model.label
                        from: scaleCell.model.from
                        to: scaleCell.model.to
                        divisions: scaleCell.model.divisions
                        position: scaleCell.model.position
                        valueText: scaleCell.model.valueText
                        pixelSize: 15
                        // A label up to 110 wide leaves the slider the rest of
                        // the 300; a longer one makes the row wider, then smaller.
                        sliderWidth: 300 - spacing - Math.min(110, labelImplicitWidth)
                        activeColor: scaleCell.model.selectedColor
                        inactiveColor: scaleCell.model.backgroundColor
                    }
                }
            }
        }
        // The credit line's one-line width: a wrapping text's own implicit
        // width follows its width, which would bind the width to itself.
        TextMetrics {
            id: creditMetrics
            font: credit.font
            text: row.actions ? row.actions.creditText : ""
        }
        SelectableText {
            id: credit
            readonly property real oneLine: Math.ceil(creditMetrics.advanceWidth) + 1
            readonly property real room: row.width - 20
            objectName: "creditLine"
            // Centred under the block. A window too narrow for the one line
            // takes its parts one to a line, so no break falls inside the
            // address; only a part wider than the window still wraps.
            width: Math.min(oneLine, room)
            x: Math.min((content.width - width) / 2, row.width - 10 - content.x - width)
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            text: !row.actions ? "" : oneLine <= room ? row.actions.creditText : row.actions.creditLines
        }
    }

    function trigger(key) {
        if (key === "paste") row.actions.pasteBuild()
        else if (key === "export") {
            if (row.actions.prepareExport()) {
                // The dialog proposes the name in the user's documents, not in "/".
                const saveDialog = row.dialogs().saveDialog
                saveDialog.currentFolder = row.actions.exportFolder()
                saveDialog.selectedFile = saveDialog.currentFolder + "/" + row.actions.exportFileName
                saveDialog.open()
            }
        }
        else if (key === "import") {
            // Where Export saves: the file just saved is there to pick.
            const openDialog = row.dialogs().openDialog
            openDialog.currentFolder = row.actions.exportFolder()
            openDialog.open()
        }
        else if (key === "share") row.actions.shareBuild()
        else if (key === "uid") uidDialog.active = true
    }

    // Each shared build opens its own dialog; two uploads give two, stacked.
    Component {
        id: shareDialogComponent
        ShareDialog {}
    }
    Connections {
        target: PageController
        function onShareDialogRequested(buildId, link) {
            shareDialogComponent.createObject(row, { "buildId": buildId, "link": link }).open()
        }
    }

    // The file dialogs are made on first use, from a file of their own: their
    // module is large (about a megabyte resident) and most visits never
    // import or export.
    Loader {
        id: fileDialogs
        active: false
        source: Qt.resolvedUrl("BuildFileDialogs.qml")
        onLoaded: item.actions = Qt.binding(() => row.actions)
    }
    function dialogs() {
        fileDialogs.active = true
        return fileDialogs.item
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
