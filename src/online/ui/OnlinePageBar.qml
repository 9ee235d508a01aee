import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The app bar of a page above the main screen: the back control and a title.
ToolBar {
    id: bar
    property string title
    // Buttons at the bar's right end (a page's own actions).
    property alias actions: actionRow.data
    signal back()
    Material.background: AppShell.themeFill
    height: 56

    ToolButton {
        id: backButton
        objectName: "backButton"
        Material.foreground: AppShell.onThemeFill
        contentItem: Icon { name: "arrow_back"; color: AppShell.onThemeFill }
        anchors.verticalCenter: parent.verticalCenter
        onClicked: bar.back()
    }
    Label {
        objectName: "pageTitle"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: backButton.right
        anchors.right: actionRow.left
        anchors.leftMargin: 8
        text: bar.title
        color: AppShell.onThemeFill
        font.pixelSize: 20
        elide: Text.ElideRight
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
    }
}
