import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// Links to two fan sites, one tab each: a picture and a button that opens
// the site.
Page {
    id: page
    objectName: "websitePage"
    property string pageName
    property string pageTitle

    WebsiteLinks { id: links }

    header: Column {
        OnlinePageBar {
            width: page.width
            title: qsTr("Veyra toolbox")
            onBack: page.StackView.view.pop()
        }
        TabBar {
            id: tabs
            objectName: "websiteTabs"
            width: page.width
            currentIndex: swipe.currentIndex
            Material.background: AppShell.themeFill
            Material.foreground: AppShell.onThemeFill
            Material.accent: AppShell.onThemeFill
            // The bar stands raised over the page, as an app bar does: its
            // indicator, in the colour of the page below, would else not show.
            Material.elevation: 4
            background.layer.enabled: false
            ElevationShadow { objectName: "websiteTabsShadow"; control: tabs }
            // The labels as written (the style would put them in capitals).
            TabButton { objectName: "websiteTab0"; text: qsTr("Veyra Wiki"); font.capitalization: Font.MixedCase }
            TabButton { objectName: "websiteTab1"; text: qsTr("Wish Counter"); font.capitalization: Font.MixedCase }
        }
    }

    SwipeView {
        id: swipe
        objectName: "websiteSwipe"
        anchors.fill: parent
        currentIndex: tabs.currentIndex
        clip: true

        Repeater {
            model: [
                { "picture": links.wikiImageUrl, "label": "Amber project", "site": links.wikiUrl },
                { "picture": links.wishImageUrl, "label": links.wishName, "site": links.wishUrl }
            ]
            delegate: Item {
                id: panel
                required property var modelData
                required property int index
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    NetPicture {
                        objectName: "websitePicture" + panel.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        source: panel.modelData.picture
                        // Nothing in its place while it loads or when it fails.
                        placeholder: false
                        maxWidth: panel.width
                        // Sized from the whole window's height, as the tab asks.
                        requestedWidth: Math.max(0.0001, links.pictureWidth(panel.index, page.Window.height, panel.width))
                        visible: links.pictureWidth(panel.index, page.Window.height, panel.width) > 0
                    }
                    OutlinedButton {
                        objectName: "websiteOpen" + panel.index
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: panel.modelData.label
                        font.pixelSize: 30
                        font.bold: true
                        font.capitalization: Font.MixedCase
                        onClicked: links.open(panel.modelData.site)
                    }
                }
            }
        }
    }
}
