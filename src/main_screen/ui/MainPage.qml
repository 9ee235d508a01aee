import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Lumivane"
    width: 1280
    height: 800
    visible: true
    Material.theme: Material.Light
    Material.primary: AppShell.primary
    Material.accent: AppShell.accent

    header: ToolBar {
        objectName: "appBar"
        Material.background: AppShell.primary
        Label {
            objectName: "appBarTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            text: qsTr("title")
            color: "white"
            font.pixelSize: 20
        }
    }

    Flickable {
        objectName: "pageBody"
        anchors.fill: parent
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: body
            width: parent.width
        }
    }
}
