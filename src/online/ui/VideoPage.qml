import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// Recommended videos: a paging row, then the page's videos in a grid of
// cards about 320 wide.
Page {
    id: page
    objectName: "videoPage"
    property string pageName
    property string pageTitle

    VideoPageModel { id: videos }
    Component.onCompleted: videos.start()

    header: OnlinePageBar {
        title: qsTr("Recommended Video")
        onBack: page.StackView.view.pop()
    }

    PagingRow {
        id: paging
        objectName: "videoPaging"
        rowWidth: 200
        paging: videos.paging
        onPrevious: videos.previousPage()
        onNext: videos.nextPage()
    }

    BusyIndicator {
        objectName: "videoBusy"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: paging.bottom
        running: videos.loading
        visible: videos.loading
    }

    ListFailureNotice {
        objectName: "videoFailure"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: paging.bottom
        anchors.topMargin: 24
        failure: videos.failure
        onRetry: videos.retry()
    }

    Flickable {
        id: gridArea
        objectName: "videoGrid"
        readonly property var layout: videos.gridLayout(width)
        anchors.top: paging.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !videos.loading && videos.failure.failed !== true
        contentWidth: width
        contentHeight: grid.height + 2
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // A new page starts at its top.
        Connections {
            target: videos
            function onChanged() { if (videos.loading) gridArea.contentY = 0 }
        }

        Grid {
            id: grid
            y: 1
            x: gridArea.layout.gap
            columns: gridArea.layout.columns
            columnSpacing: gridArea.layout.gap
            rowSpacing: 1
            verticalItemAlignment: Grid.AlignTop
            Repeater {
                model: videos.videos
                delegate: VideoCard {
                    required property var model
                    objectName: "videoCard:" + model.index
                    width: gridArea.layout.cardWidth
                    image: model.image
                    title: model.title
                    user: model.user
                    videolink: model.videolink
                    hasBuild: model.hasBuild
                    buildlink: model.buildlink
                    showDescription: model.showDescription
                    description: model.description
                    onOpen: (link) => videos.openLink(link)
                }
            }
        }
    }
}
