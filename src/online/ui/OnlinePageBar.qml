import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The app bar of a page above the main screen: the back control and a title.
ToolBar {
    id: bar
    property string title
    signal back()
    Material.background: AppShell.primary
    height: 56

    ToolButton {
        id: backButton
        objectName: "backButton"
        Material.foreground: "white"
        contentItem: Icon { name: "arrow_back"; color: "white" }
        anchors.verticalCenter: parent.verticalCenter
        onClicked: bar.back()
    }
    Label {
        objectName: "pageTitle"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: backButton.right
        anchors.right: parent.right
        anchors.leftMargin: 8
        text: bar.title
        color: "white"
        font.pixelSize: 20
        elide: Text.ElideRight
    }
}
