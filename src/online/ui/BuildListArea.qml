import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// One list of the library: a busy circle until its latest request answers,
// then the cards in a row that scrolls sideways, or what went wrong with a
// button that asks again.
Item {
    id: area
    property bool verifiedForm: false
    property bool loading: true
    property var failure: ({ "failed": false })
    property var cards
    property var library

    width: parent ? parent.width : 0

    BusyIndicator {
        objectName: area.objectName + ":busy"
        anchors.centerIn: parent
        running: area.loading
        visible: area.loading
    }

    ListFailureNotice {
        objectName: area.objectName + ":failure"
        anchors.centerIn: parent
        failure: area.failure
        onRetry: area.library.retry(area.verifiedForm)
    }

    ListView {
        id: list
        objectName: area.objectName + ":list"
        anchors.fill: parent
        visible: !area.loading && area.failure.failed !== true
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: area.cards
        ScrollBar.horizontal: ScrollBar {}
        delegate: BuildCard {
            required property var model
            objectName: "buildCard:" + model.buildId
            verifiedForm: area.verifiedForm
            buildId: model.buildId
            consText: model.consText
            numberText: model.numberText
            splashImage: model.splashImage
            accentColor: model.accentColor
            weaponImage: model.weaponImage
            refinementText: model.refinementText
            setAImage: model.setAImage
            setBImage: model.setBImage
            title: model.title
            info: model.info
            official: model.official
            buildinfo: model.buildinfo
            onCopyPanel: (text) => area.library.copyPanel(text)
            onOpenLink: (id) => area.library.openBuildLink(id)
        }
    }
}
