import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A list that could not be loaded: what happened, why, and a button that asks
// again. The texts come translated from the page's model (listFailureMap).
Column {
    id: notice
    property var failure: ({ "failed": false })
    signal retry()

    visible: failure.failed === true
    spacing: 8
    width: Math.min(parent ? parent.width - 32 : 320, 480)

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "cloud_off"
        size: 40
        color: "#616161"
    }
    Label {
        objectName: notice.objectName + ":heading"
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: 18
        text: notice.failure.heading || ""
    }
    Label {
        objectName: notice.objectName + ":detail"
        width: notice.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: "#616161"
        text: notice.failure.detail || ""
    }
    Item { width: 1; height: 4 }
    IconTextButton {
        objectName: notice.objectName + ":retry"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(notice.width, Math.max(160, implicitWidth))
        height: Math.max(40, implicitHeight)
        iconName: "refresh"
        contentColor: AppShell.onThemeFill
        Material.background: AppShell.themeFill
        Material.foreground: AppShell.onThemeFill
        text: notice.failure.retry || ""
        onClicked: notice.retry()
    }
}
