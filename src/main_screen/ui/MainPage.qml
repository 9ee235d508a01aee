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

    PageDrawer {
        id: drawer
        objectName: "drawer"
        width: Math.min(320, window.width * 0.85)
        height: window.height
        // A page opened over the main screen hides the drawer (popups draw
        // above every page); back on the main screen it shows again, open.
        property bool heldUnderPage: false
        function hideAtOnce() {
            heldUnderPage = true
            const transition = exit
            exit = null
            close()
            exit = transition
        }
        function showAgain() {
            heldUnderPage = false
            const transition = enter
            enter = null
            open()
            enter = transition
            // Without its transition the new dimmer keeps opacity 0; the
            // drawer sets it from its position, but only when that changes.
            position = 0
            position = 1
        }
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: mainPage
        onDepthChanged: {
            if (depth > 1 && drawer.visible && !drawer.heldUnderPage)
                drawer.hideAtOnce()
            else if (depth === 1)
                Qt.callLater(showHeldDrawer)
        }
        // Shown again once the page has gone, not over it as it slides away.
        onBusyChanged: showHeldDrawer()
        function showHeldDrawer() {
            if (!busy && depth === 1 && drawer.heldUnderPage)
                drawer.showAgain()
        }
    }

    LazyDialog {
        id: analysisDialog
        dialogName: "panelAnalysisDialog"
        host: window
        component: Component { PanelAnalysisDialog {} }
    }

    Component {
        id: placeholderPage
        PlaceholderPage {}
    }
    Component { id: revudAvidPage; RevudAvidPage {} }
    Component { id: videoPage; VideoPage {} }
    Component { id: websitePage; WebsitePage {} }
    Component { id: appIconPage; AppIconPage {} }
    Component { id: appWidgetPage; AppWidgetPage {} }

    Connections {
        target: PageController
        function onPageRequested(page, title) {
            const built = { "RevudAvidPage": revudAvidPage, "VideoPage": videoPage, "WebsitePage": websitePage,
                            "AppIconPage": appIconPage, "AppWidgetPage": appWidgetPage }
            stack.push(built[page] || placeholderPage, { "pageName": page, "pageTitle": title })
        }
        function onAnalysisRequested() {
            analysisDialog.get().open()
        }
        function onCloseAboveMainPage() {
            PopupSweeper.closeAll(window)
            drawer.heldUnderPage = false
            stack.pop(null, StackView.Immediate)
        }
    }

    Page {
        id: mainPage
        objectName: "mainPage"

        header: ToolBar {
            id: appBar
            objectName: "appBar"
            background.layer.enabled: false
            ElevationShadow { control: appBar }
            Material.background: AppShell.themeFill
            ToolButton {
                id: drawerButton
                objectName: "drawerButton"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: drawer.open()
                contentItem: Icon {
                    objectName: "drawerButtonIcon"
                    name: "menu"
                    color: AppShell.onThemeFill
                }
            }
            Row {
                objectName: "appBarTitleRow"
                anchors.centerIn: parent
                // Scaled down to fit between the drawer button and its mirror on the right.
                scale: Math.min(1, Math.max(0, parent.width - 2 * drawerButton.width) / Math.max(1, implicitWidth))
                spacing: 10
                Label {
                    objectName: "appBarTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("title")
                    color: AppShell.onThemeFill
                    font.pixelSize: 20
                }
                Rectangle {
                    objectName: "appBarVersionBox"
                    width: 120
                    height: 28
                    radius: 10
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        objectName: "appBarVersion"
                        anchors.fill: parent
                        anchors.margins: 4
                        text: PageController.appBarText
                        color: AppShell.themeFill
                        font.pixelSize: 15
                        fontSizeMode: Text.Fit
                        minimumPixelSize: 6
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        Flickable {
            id: body
            objectName: "pageBody"
            anchors.fill: parent
            contentWidth: width
            // A page taller than the window scrolls on past its end far enough
            // that the floating button (lifted over a snack bar) covers
            // nothing of the last cell.
            contentHeight: cells.height + (cells.height > height ? 80 + snackBar.height : 0)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ResponsiveRow {
                id: cells
                objectName: "responsiveRow"
                width: body.width
                screenHeight: window.height

            }
        }

        SwipeSequence {
            id: swipes
            area: body
            onFinished: complete => PageController.onswipesequence(complete)
        }
        Connections {
            target: PageController
            function onRebuilt() { swipes.renew() }
        }

        RoundButton {
            id: analysisButton
            objectName: "analysisButton"
            background.layer.enabled: false
            ElevationShadow { control: analysisButton }
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            // Lifted above a shown snack bar so it stays reachable.
            anchors.bottomMargin: 16 + snackBar.height
            width: 56
            height: 56
            highlighted: true
            Material.accent: AppShell.themeFill
            contentItem: Icon {
                objectName: "analysisIcon"
                name: "insights"
                color: AppShell.onThemeFill
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Panel Analysis")
            onClicked: PageController.openAnalysis()
        }
    }

    SnackBarHost {
        id: snackBar
        objectName: "snackBarHost"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
