import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The build library: a character filter, then the verified builds and all
// builds, each a page at a time with its own paging row.
Page {
    id: page
    objectName: "revudAvidPage"
    property string pageName
    property string pageTitle

    BuildLibraryModel { id: library }
    Component.onCompleted: library.start()

    header: OnlinePageBar {
        title: qsTr("Revud Avid")
        onBack: page.StackView.view.pop()
    }

    Flickable {
        id: body
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: body.width

            Item {
                width: parent.width
                height: 40
                ComboBox {
                    objectName: "libraryFilter"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 16, 240)
                    model: library.filterItems
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: library.filterIndex
                    onActivated: (index) => library.chooseFilter(valueAt(index))
                }
            }
            Label {
                leftPadding: 8
                text: qsTr("See verified builds")
                font.bold: true
                font.pixelSize: 20
            }
            BuildListArea {
                objectName: "verifiedBuilds"
                height: 650
                verifiedForm: true
                loading: library.verifiedLoading
                failure: library.verifiedFailure
                cards: library.verifiedCards
                library: library
            }
            PagingRow {
                objectName: "verifiedPaging"
                paging: library.verifiedPaging
                onPrevious: library.previousPage(true)
                onNext: library.nextPage(true)
            }
            Label {
                leftPadding: 8
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("See how everyone builds their characters")
                font.bold: true
                font.pixelSize: 20
            }
            BuildListArea {
                objectName: "allBuilds"
                height: 515
                loading: library.allLoading
                failure: library.allFailure
                cards: library.allCards
                library: library
            }
            PagingRow {
                objectName: "allPaging"
                paging: library.allPaging
                onPrevious: library.previousPage(false)
                onNext: library.nextPage(false)
            }
        }
    }
}
