import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Lumivane

// Import from uid: the UID field, the "import" count-down button, a card per
// showcased character (a tap applies it; the dialog stays open), the notes
// and the service's logo. It closes only by dismissal and hands nothing on;
// only the newest try's answer is shown, and none after the closing.
Dialog {
    id: dialog
    objectName: "uidImportDialog"
    parent: Overlay.overlay
    // Centred on whole pixels: a half-pixel place frays the card's corners.
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: qsTr("Import from uid")
    padding: 16
    bottomPadding: 8
    width: Math.min(420, parent ? parent.width - 32 : 420)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)

    onAboutToShow: importer.open()
    // A try still waiting dies with the dialog: its bar goes now, and a late
    // answer cannot change the cards the next opening shows.
    onAboutToHide: importer.abandon()

    UidImport { id: importer }

    contentItem: Flickable {
        id: body
        objectName: "uidDialogBody"
        implicitHeight: column.height
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: body.width
            spacing: 12

            // The field's box and, above it, room for its floating label: the
            // scroll area clips whatever stands outside the column.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100
                height: uidLabel.height + 50
                TextField {
                    id: uidField
                    objectName: "uidField"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 50
                    font.pixelSize: 15
                    placeholderText: "UID:"
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: importer.uidText
                    // Digits only, then at most ten of them, whether typed or pasted.
                    onTextEdited: {
                        const clean = importer.filterUid(text)
                        if (clean !== text) {
                            const at = Math.min(cursorPosition, clean.length)
                            text = clean
                            cursorPosition = at
                        }
                        importer.editUid(clean)
                    }
                }
                Text {
                    id: uidLabel
                    objectName: "uidLabel"
                    // The label stays above the digits once there are some.
                    visible: uidField.text.length > 0
                    text: "UID:"
                    font.pixelSize: 11
                    color: Material.hintTextColor
                    anchors.left: parent.left
                    anchors.top: parent.top
                }
            }

            CountDownButton {
                id: importButton
                objectName: "uidImportButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 30
                radius: 5
                color: AppShell.themeFill
                textColor: AppShell.onThemeFill
                label: qsTr("import")
                onTapped: (busy) => startCountDown(importer.importTap(busy))
            }

            ListView {
                id: cardRow
                objectName: "uidCards"
                width: parent.width
                height: count > 0 ? 124 : 0
                visible: count > 0
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: importer.cards
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: AbstractButton {
                    id: card
                    required property int slot
                    required property string picture
                    objectName: "uidCard:" + slot
                    y: 2
                    width: 108
                    height: 108
                    padding: 4
                    onClicked: importer.applySlot(slot)
                    background: Rectangle {
                        radius: 10
                        color: "white"
                        layer.enabled: true
                        layer.effect: ElevationEffect { elevation: 3 }
                        Ripple {
                            width: parent.width
                            height: parent.height
                            clipRadius: 10
                            pressed: card.pressed
                            anchor: card
                            active: card.down || card.hovered
                            color: card.Material.rippleColor
                        }
                    }
                    contentItem: Image {
                        // Initials in the page's language, as the drawer shows them.
                        objectName: "uidCardPicture:" + card.slot
                        source: "image://assets/" + card.picture + "?" + AppShell.locale
                        sourceSize: Qt.size(100, 100)
                        fillMode: Image.PreserveAspectFit
                    }
                }
            }

            Text {
                objectName: "uidNote"
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Material.foreground
                // The key keeps its line ends as CR LF; only the LF breaks a line here.
                text: qsTr("Uid begins with 2 or 5 are not supported.\r\nPlease make sure you have made your profiles public in the game.\r\nOnly characters fully equiped and support by this app will be shown.\r\nOnly characters and artifacts mainsstat and substats will be set.\r\n").replace(/\r/g, "").trim()
            }

            Text {
                objectName: "uidHint"
                visible: importer.hintVisible
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: 15
                color: importer.hintColor
                text: qsTr("Click the character icon to set the stats")
            }
        }
    }

    footer: Rectangle {
        objectName: "showcaseLogoStrip"
        implicitHeight: 50
        color: AppShell.primary
        Image {
            anchors.fill: parent
            anchors.margins: 4
            source: "image://assets/images/showcase.png"
            sourceSize.height: 42
            fillMode: Image.PreserveAspectFit
        }
    }
}
