import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The side drawer: rows come from the page controller; a tap names the row.
Drawer {
    id: drawer

    onAboutToShow: PageController.loadDrawer()
    onClosed: PageController.unloadDrawer()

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
            required property string symbol
            objectName: "drawer:" + key
            width: list.width
            // A subtitle that wraps (the update notice in Japanese) makes its row taller.
            height: kind === "header" ? 150 : kind === "section" ? 32
                    : (subtitle.length > 0 ? Math.max(60, texts.height + 16) : 48)

            Rectangle {
                visible: entry.kind === "header"
                objectName: "drawerHeader"
                anchors.fill: parent
                color: AppShell.themeFill
                // The account picture, cut to a circle.
                Canvas {
                    id: avatar
                    objectName: "drawerAvatar"
                    readonly property string source: entry.icon.length > 0 ? "image://assets/" + entry.icon + "?" + AppShell.locale : ""
                    x: 16; y: 16
                    width: 64; height: 64
                    onSourceChanged: {
                        if (source.length > 0 && !isImageLoaded(source))
                            loadImage(source)
                        requestPaint()
                    }
                    onImageLoaded: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        if (source.length === 0 || !isImageLoaded(source))
                            return
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI)
                        ctx.clip()
                        ctx.drawImage(source, 0, 0, width, height)
                    }
                }
                Label {
                    objectName: "drawerHeaderName"
                    x: 16; y: 92
                    text: entry.title
                    color: AppShell.onThemeFill
                    font.bold: true
                }
                Label {
                    objectName: "drawerHeaderSubtitle"
                    x: 16; y: 114
                    text: entry.subtitle
                    color: AppShell.onThemeFill
                }
            }

            Rectangle {
                objectName: "drawerSection:" + entry.key
                visible: entry.kind === "section"
                anchors.fill: parent
                color: "#BDBDBD"
                Label {
                    objectName: "drawerSectionTitle:" + entry.key
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    text: entry.title
                    font.bold: true
                }
            }

            ItemDelegate {
                objectName: "drawerTap:" + entry.key
                visible: entry.kind !== "header" && entry.kind !== "section"
                anchors.fill: parent
                onClicked: PageController.drawerTap(entry.key)
                contentItem: Row {
                    spacing: 12
                    Icon {
                        objectName: "drawerIcon:" + entry.key
                        visible: entry.symbol.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        name: entry.symbol
                        color: Material.foreground
                        opacity: 0.7
                    }
                    Image {
                        objectName: "drawerPicture:" + entry.key
                        visible: entry.icon.length > 0
                        width: 32; height: 32
                        anchors.verticalCenter: parent.verticalCenter
                        source: entry.icon.length > 0 && entry.kind === "character" ? "image://assets/" + entry.icon + "?" + AppShell.locale : ""
                        sourceSize: Qt.size(32, 32)
                    }
                    // The texts keep to the drawer's width, wrapping if need be.
                    Column {
                        id: texts
                        objectName: "drawerTexts:" + entry.key
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32 - parent.spacing
                        Label {
                            objectName: "drawerTitle:" + entry.key
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: entry.title
                        }
                        Label {
                            objectName: "drawerSubtitle:" + entry.key
                            width: parent.width
                            wrapMode: Text.Wrap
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
