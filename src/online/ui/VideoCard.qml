import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Lumivane

// One recommended video: cover, title, user, "Open Video", and for a video
// with a build its description and "Open Build".
Rectangle {
    id: card
    property string image
    property string title
    property string user
    property string videolink
    property bool hasBuild: false
    property string buildlink
    property bool showDescription: false
    property string description
    signal open(string link)

    height: column.height + 16
    radius: 4
    color: "white"
    layer.enabled: true
    layer.effect: ElevationEffect { elevation: 2 }

    Column {
        id: column
        x: 8
        y: 8
        width: card.width - 16
        spacing: 4

        NetPicture {
            objectName: "videoCover"
            source: card.image
            maxWidth: column.width
        }
        SelectableText {
            objectName: "videoTitle"
            width: column.width
            wrapMode: TextEdit.Wrap
            text: card.title
        }
        SelectableText {
            width: column.width
            wrapMode: TextEdit.Wrap
            text: card.user
            color: "#9E9E9E"
            font.pixelSize: 15
            lineHeight: 1.1
        }
        IconTextButton {
            objectName: "openVideo"
            iconName: "video_library"
            contentColor: AppShell.onThemeFill
            width: column.width
            height: Math.max(40, implicitHeight)
            text: qsTr("Open Video")
            Material.background: AppShell.themeFill
            Material.foreground: AppShell.onThemeFill
            onClicked: card.open(card.videolink)
        }
        SelectableText {
            visible: card.showDescription
            width: column.width
            wrapMode: TextEdit.Wrap
            text: card.description
            font.pixelSize: 15
            lineHeight: 1.1
        }
        IconTextButton {
            objectName: "openBuild"
            iconName: "settings_applications"
            contentColor: AppShell.onThemeFill
            visible: card.hasBuild
            width: column.width
            height: Math.max(40, implicitHeight)
            text: qsTr("Open Build")
            Material.background: AppShell.themeFill
            Material.foreground: AppShell.onThemeFill
            onClicked: card.open(card.buildlink)
        }
    }
}
