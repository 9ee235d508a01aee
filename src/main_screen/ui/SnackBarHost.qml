import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// One snack bar at a time; failures and progress stay until closed with "×",
// plain confirmations close by themselves.
Rectangle {
    id: host
    visible: PageController.snackVisible
    height: visible ? Math.max(48, message.implicitHeight + 24) : 0
    color: PageController.snackColor

    Label {
        id: message
        objectName: "snackText"
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        wrapMode: Text.Wrap
        color: "white"
        text: PageController.snackText
    }
    ToolButton {
        id: closeButton
        objectName: "snackClose"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: PageController.snackKind !== "plain"
        text: "\u00D7"
        Material.foreground: "white"
        onClicked: PageController.closeSnack()
    }
    Timer {
        running: host.visible && PageController.snackKind === "plain"
        interval: 4000
        onTriggered: PageController.closeSnack()
    }
}
