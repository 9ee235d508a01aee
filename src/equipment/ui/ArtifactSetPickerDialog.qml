import QtQuick
import QtQuick.Controls
import Lumivane

// The artifact-set picker of one slot ("A" or "B"): the 23 sets. Choosing one
// stores it in the slot and closes with "user1"; dismissing closes with
// nothing, which the page ignores.
Dialog {
    id: dialog
    objectName: "artifactSetPickerDialog"
    property string slot: "A"
    modal: true
    // The style's shadow layer (an effect item tree) exists only while the
    // dialog shows; closed, it would be built at start for nothing.
    background.layer.enabled: visible
    // Centred on whole pixels and whole-pixel sized: the frame is drawn
    // through the shadow layer, which between pixels blurs its edges and
    // leaves specks off its corners.
    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    readonly property QtObject pickers: PageController.panel("pickers")
    // What the dialog hands to the page when it closes.
    property var choice: null

    title: pickers ? (slot === "B" ? pickers.setTitleB : pickers.setTitleA) : ""
    width: Math.min(460, Overlay.overlay ? Overlay.overlay.width - 32 : 460)
    height: Overlay.overlay ? Math.round(Overlay.overlay.height * 0.85) : 600

    onAboutToShow: {
        choice = null
        if (pickers)
            pickers.load()
    }
    onClosed: {
        if (pickers)
            pickers.unload()
        PageController.setLabel(choice)
    }

    ListView {
        id: list
        objectName: "artifactSetPickerList" + dialog.slot
        anchors.fill: parent
        clip: true
        model: dialog.pickers ? dialog.pickers.sets : null
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: PickerOption {
            width: list.width
            rowHeight: 110
            pictureSize: 100
            spreadEvenly: false
            onChosen: function (key) {
                dialog.pickers.chooseSet(dialog.slot, key)
                dialog.choice = "user1"
                dialog.close()
            }
        }
    }
}
