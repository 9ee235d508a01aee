import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The side drawer: rows come from the page controller; a tap names the row.
Drawer {
    id: drawer

    ListView {
        id: list
        objectName: "drawerList"
        anchors.fill: parent
        model: PageController.drawer
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: entry
            required property string key
            required property string kind
            required property string title
            required property string subtitle
            required property bool alert
            required property string icon
            objectName: "drawer:" + key
            width: list.width
            height: kind === "header" ? 150 : kind === "section" ? 32 : (subtitle.length > 0 ? 60 : 48)

            Rectangle {
                visible: entry.kind === "header"
                anchors.fill: parent
                color: AppShell.primary
                Image {
                    id: avatar
                    x: 16; y: 16
                    width: 64; height: 64
                    source: entry.icon.length > 0 ? "image://assets/" + entry.icon : ""
                    sourceSize.width: 128
                    sourceSize.height: 128
                }
                Label {
                    x: 16; y: 92
                    text: entry.title
                    color: "white"
                    font.bold: true
                }
                Label {
                    x: 16; y: 114
                    text: entry.subtitle
                    color: "white"
                }
            }

            Rectangle {
                visible: entry.kind === "section"
                anchors.fill: parent
                color: "#BDBDBD"
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    text: entry.title
                    font.bold: true
                }
            }

            ItemDelegate {
                visible: entry.kind !== "header" && entry.kind !== "section"
                anchors.fill: parent
                onClicked: PageController.drawerTap(entry.key)
                contentItem: Row {
                    spacing: 12
                    Image {
                        visible: entry.icon.length > 0
                        width: 32; height: 32
                        anchors.verticalCenter: parent.verticalCenter
                        source: entry.icon.length > 0 && entry.kind === "character" ? "image://assets/" + entry.icon : ""
                        sourceSize.width: 64
                        sourceSize.height: 64
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Label { text: entry.title }
                        Label {
                            visible: entry.subtitle.length > 0
                            text: entry.subtitle
                            font.pixelSize: 12
                            color: entry.alert ? "#F44336" : Material.foreground
                        }
                    }
                }
            }
        }
    }
}
