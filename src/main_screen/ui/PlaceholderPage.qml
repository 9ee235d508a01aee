import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A page that is not built yet: its title and a way back.
Page {
    id: page
    objectName: "placeholderPage"
    property string pageName
    property string pageTitle

    header: ToolBar {
        Material.background: AppShell.themeFill
        ToolButton {
            objectName: "backButton"
            text: "\u2190"
            font.pixelSize: 20
            Material.foreground: AppShell.onThemeFill
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.StackView.view.pop()
        }
        Label {
            anchors.centerIn: parent
            text: page.pageTitle
            color: AppShell.onThemeFill
            font.pixelSize: 20
        }
    }
}
