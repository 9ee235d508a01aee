import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The launcher icons as a grid of two square columns; a tap asks iOS to make
// that icon the home-screen icon. Nothing is shown after a tap.
Page {
    id: page
    objectName: "appIconPage"
    property string pageName
    property string pageTitle

    AppIconPageModel { id: appIcons }

    header: OnlinePageBar {
        title: qsTr("Change App Icon")
        onBack: page.StackView.view.pop()
    }

    GridView {
        id: grid
        objectName: "appIconGrid"
        readonly property real spacing: 16
        // Cells stop growing at 240 on wide windows, so all three icons stay
        // in view; the grid then stands in the middle.
        readonly property real maxCell: 240
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: spacing / 2
        anchors.bottomMargin: spacing / 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - spacing, 2 * (maxCell + spacing))
        cellWidth: width / 2
        cellHeight: cellWidth
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: appIcons.icons
        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: cell
            required property var modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            Image {
                id: picture
                objectName: "appIcon" + cell.index
                property string iconName: cell.modelData.name
                anchors.fill: parent
                anchors.margins: grid.spacing / 2
                source: "image://assets/" + cell.modelData.image
                sourceSize.width: Math.ceil(width)
                sourceSize.height: Math.ceil(height)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            // Rounded corners of radius 30: a band in the page's colour whose
            // inner edge is the rounded outline (no mask effect in this Qt).
            Rectangle {
                readonly property real band: 14
                anchors.fill: picture
                anchors.margins: -band
                radius: 30 + band
                color: "transparent"
                border.width: band
                border.color: page.Material.backgroundColor
            }
            // A faint outline keeps a light icon apart from the page.
            Rectangle {
                anchors.fill: picture
                radius: 30
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.12)
            }
            TapHandler {
                onTapped: appIcons.setLauncherIcon(cell.modelData.name)
            }
        }
    }
}
