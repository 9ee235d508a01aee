import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The share dialog: the build's link, to select, open or copy. Neither
// button closes it; a tap outside or the back key does, with no result.
Dialog {
    id: dialog
    objectName: "shareDialog"
    property string buildId
    property string link
    readonly property var actions: PageController.panel("actions")

    parent: Overlay.overlay
    // Centred on whole pixels: the frame is drawn through the style's shadow
    // layer, and a layer placed between pixels is sampled across them (white
    // specks off its corners on a phone).
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: Math.min(parent ? parent.width - 32 : 480, 520)
    height: Math.ceil(implicitHeight)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: qsTr("Share Link:")

    contentItem: Column {
        spacing: 12
        SelectableText {
            objectName: "shareLinkText"
            width: dialog.availableWidth
            text: dialog.link
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
        }
        IconTextButton {
            objectName: "shareOpenLink"
            iconName: "link"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Open Link")
            onClicked: dialog.actions.openShareLink(dialog.buildId)
        }
        IconTextButton {
            objectName: "shareCopyLink"
            iconName: "content_copy"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Copy Link")
            onClicked: dialog.actions.copyShareLink(dialog.buildId)
        }
    }

    // Its result is always empty: the label keeps its value.
    onClosed: {
        PageController.setLabel(undefined)
        dialog.destroy()
    }
}
