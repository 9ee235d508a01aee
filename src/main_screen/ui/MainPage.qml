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
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: mainPage
    }

    PanelAnalysisDialog { id: analysisDialog }

    Component {
        id: placeholderPage
        PlaceholderPage {}
    }

    Connections {
        target: PageController
        function onPageRequested(page, title) {
            stack.push(placeholderPage, { "pageName": page, "pageTitle": title })
        }
        function onAnalysisRequested() {
            analysisDialog.open()
        }
        function onCloseAboveMainPage() {
            PopupSweeper.closeAll(window)
            stack.pop(null, StackView.Immediate)
        }
    }

    Page {
        id: mainPage
        objectName: "mainPage"

        header: ToolBar {
            objectName: "appBar"
            Material.background: AppShell.primary
            ToolButton {
                id: drawerButton
                objectName: "drawerButton"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: drawer.open()
                contentItem: Icon {
                    name: "menu"
                    color: "white"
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
                    color: "white"
                    font.pixelSize: 20
                }
                Rectangle {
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
                        color: AppShell.primary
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
            contentHeight: cells.height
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
            objectName: "analysisButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            width: 56
            height: 56
            highlighted: true
            contentItem: Icon {
                objectName: "analysisIcon"
                name: "insights"
                color: "white"
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Panel Analysis")
            onClicked: PageController.openAnalysis()
        }
    }

    SnackBarHost {
        objectName: "snackBarHost"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
