import QtQuick
import QtQuick.Controls
import Lumivane

// Panel Analysis: the current character's cards. A tap on a card closes the
// dialog with "user1" (the page rebuilds once); dismissing it hands the page
// nothing. The dialog changes nothing else.
Dialog {
    id: dialog
    objectName: "panelAnalysisDialog"
    modal: true
    // The style's shadow layer (an effect item tree) exists only while the
    // dialog shows; closed, it would be built at start for nothing.
    background.layer.enabled: visible
    // Centred on whole pixels: the frame is drawn through that layer, and a
    // layer between pixels is sampled across them (notched corners, a grey
    // line at an edge).
    parent: Overlay.overlay
    x: Math.round((overlayWidth - width) / 2)
    y: Math.round((overlayHeight - height) / 2)

    readonly property QtObject analysis: PageController.panel("analysis")
    // What the dialog hands to the page when it closes.
    property var choice: null
    readonly property real overlayWidth: Overlay.overlay ? Overlay.overlay.width : 600
    readonly property real overlayHeight: Overlay.overlay ? Overlay.overlay.height : 800

    title: analysis ? analysis.title : ""
    width: Math.round(Math.min((analysis ? analysis.contentWidth : 280) + leftPadding + rightPadding, overlayWidth - 32))
    height: Math.ceil(Math.min(implicitHeight, overlayHeight - 32))

    onAboutToShow: {
        choice = null
        analysis.load()
    }
    onClosed: {
        analysis.unload()
        PageController.setLabel(choice)
    }

    contentItem: Flickable {
        id: body
        objectName: "panelAnalysisBody"
        implicitHeight: cardsColumn.height
        contentWidth: width
        contentHeight: cardsColumn.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: cardsColumn
            width: body.width
            spacing: 8

            Repeater {
                model: dialog.analysis ? dialog.analysis.cards : null
                delegate: AnalysisCardItem {
                    width: cardsColumn.width
                    onChosen: {
                        dialog.choice = "user1"
                        dialog.close()
                    }
                }
            }
        }
    }
}
