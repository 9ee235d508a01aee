import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// One snack bar at a time; failures and progress stay until closed with "×",
// plain confirmations close by themselves. The host keeps the bar's height in
// the page (what floats above it is lifted); the bar itself is a popup above
// every other one, so a failure met inside a modal dialog reads at full
// contrast over the dialog's backdrop and its "×" takes the tap. Whatever
// closes the popup (also the sweep of every popup above the main page) tells
// the controller which bar went, so the queue moves on to the next.
Item {
    id: host
    height: bar.visible ? bar.height : 0

    Popup {
        id: bar
        parent: Overlay.overlay
        z: 1000
        x: 0
        y: parent ? parent.height - height : 0
        width: parent ? parent.width : 0
        height: Math.max(48, message.implicitHeight + 24)
        margins: 0
        padding: 0
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        enter: null
        exit: null
        visible: PageController.snackVisible
        // The bar on show; still this one while the popup closes.
        property int serial: PageController.snackSerial
        onSerialChanged: if (plainTime.running) plainTime.restart()
        onClosed: PageController.snackClosed(serial)
        background: Rectangle {
            objectName: "snackBar"
            color: PageController.snackColor
        }

        contentItem: Item {
            Label {
                id: message
                objectName: "snackText"
                anchors.left: parent.left
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                wrapMode: Text.Wrap
                // A refusal quotes what the record held: never read as markup.
                textFormat: Text.PlainText
                color: "white"
                text: PageController.snackText
            }
            // The icon font's mark in a finger-sized box: a text "×" changes
            // size with the language's font.
            ToolButton {
                id: closeButton
                objectName: "snackClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: PageController.snackKind !== "plain"
                width: 48
                height: 48
                padding: 12
                topInset: 0
                bottomInset: 0
                Material.foreground: "white"
                onClicked: PageController.closeSnack()
                contentItem: Icon {
                    objectName: "snackCloseIcon"
                    name: "close"
                    color: "white"
                }
            }
        }
    }
    Timer {
        id: plainTime
        running: bar.visible && PageController.snackKind === "plain"
        interval: 4000
        onTriggered: PageController.snackClosed(bar.serial)
    }
}
