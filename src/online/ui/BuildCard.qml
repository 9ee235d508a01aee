import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Lumivane

// One shared build: splash on the accent colour, "C" + constellation, "#" +
// id, the weapon with its refinement and both sets, and the two buttons. The
// verified form adds a title bar, a description box and its marks.
Item {
    id: card
    property bool verifiedForm: false
    property string buildId
    property string consText
    property string numberText
    property string splashImage
    property color accentColor
    property string weaponImage
    property string refinementText
    property string setAImage
    property string setBImage
    property string title
    property string info
    property bool official: false
    property string buildinfo
    signal copyPanel(string buildinfo)
    signal openLink(string buildId)

    readonly property real inset: 8
    // How far set box A reaches up out of the weapon group.
    readonly property real setReach: 40
    // Bottom of the shade behind the constellation and the number.
    readonly property real figuresBottom: column.y + gap.y + 4
    width: frame.width + (card.verifiedForm ? 20 : 8)
    height: frame.y + frame.height + 4

    Rectangle {
        id: frame
        objectName: "buildCardFrame"
        x: 4
        // Room above for the verified badge, which reaches over the top edge.
        y: card.verifiedForm ? 15 : 4
        width: content.width
        height: content.height
        radius: 4
        color: card.accentColor
        layer.enabled: true
        layer.effect: ElevationEffect { elevation: 2 }

        Item {
            id: content
            width: 300
            height: column.height + 2 * card.inset

            Image {
                objectName: "buildCardSplash"
                anchors.fill: parent
                // The initials go in the free band under the number's shade and
                // above the boxes, wherever the card's form puts it.
                readonly property real bandTop: card.figuresBottom
                readonly property real bandBottom: column.y + weaponGroup.y - card.setReach
                source: card.splashImage.length > 0 && height > 0
                        ? "image://assets/" + card.splashImage + "?" + AppShell.locale + "&band="
                          + (bandTop / height).toFixed(4) + "," + (bandBottom / height).toFixed(4)
                        : ""
                fillMode: Image.PreserveAspectCrop
                // Drawn at the card's size, so the band is where the card has it.
                sourceSize: Qt.size(width, height)
                asynchronous: true
                clip: true
            }

            // The splash's top is light on most drawings: a dark shade behind the
            // white figures keeps them readable on every one.
            Item {
                objectName: "buildCardFiguresShade"
                property color color: Qt.rgba(0, 0, 0, 0.55)
                width: Math.max(consLabel.implicitWidth, numberLabel.implicitWidth) + 2 * card.inset
                height: card.figuresBottom
                clip: true
                Rectangle {
                    // Only the corner towards the drawing is rounded; the
                    // others lie outside the clip, on the card's edges.
                    x: -radius
                    y: -radius
                    width: parent.width + radius
                    height: parent.height + radius
                    radius: 8
                    color: parent.color
                }
            }

            Column {
                id: column
                x: card.inset
                y: card.inset
                width: parent.width - 2 * card.inset

                Label {
                    id: consLabel
                    objectName: "buildCardCons"
                    text: card.consText
                    color: "white"
                    font.pixelSize: 50
                    font.weight: Font.Bold
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 55
                }
                Label {
                    id: numberLabel
                    objectName: "buildCardNumber"
                    text: card.numberText
                    color: "white"
                    font.pixelSize: 10
                }
                Item { id: gap; width: 1; height: 140 }
                Item {
                    id: weaponGroup
                    // The weapon box sets the group's size; the set boxes reach out of it.
                    width: 170
                    height: 170
                    Rectangle {
                        objectName: "buildCardWeapon"
                        anchors.fill: parent
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.8)
                        Image {
                            objectName: "buildCardWeaponPicture"
                            anchors.fill: parent
                            // Without its name band: the refinement label takes
                            // that corner, and would cover the name.
                            source: "image://assets/" + card.weaponImage + "?" + AppShell.locale + "&plain"
                            sourceSize.width: 170
                            sourceSize.height: 170
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                    }
                    Label {
                        objectName: "buildCardRefinement"
                        x: 110
                        y: 120
                        text: card.refinementText
                        color: card.accentColor
                        // The accent colour on the weapon's own tint: a light
                        // edge keeps it readable on every one.
                        style: Text.Outline
                        styleColor: "white"
                        font.pixelSize: 40
                        font.bold: true
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 44
                    }
                    Repeater {
                        model: [ { "y": -card.setReach, "image": card.setAImage }, { "y": 70, "image": card.setBImage } ]
                        delegate: Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "buildCardSet" + index
                            x: 180
                            y: modelData.y
                            width: 100
                            height: 100
                            radius: 10
                            color: Qt.rgba(1, 1, 1, 0.8)
                            Image {
                                anchors.fill: parent
                                source: "image://assets/" + parent.modelData.image + "?" + AppShell.locale
                                sourceSize.width: 100
                                sourceSize.height: 100
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                            }
                        }
                    }
                }
                Item { width: 1; height: card.verifiedForm ? 25 : 20 }
                Rectangle {
                    // Title bar: rounded on top only.
                    objectName: "buildCardTitleBar"
                    visible: card.verifiedForm
                    width: parent.width
                    height: 20
                    radius: 10
                    color: card.accentColor
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 10; color: parent.color }
                    Label {
                        objectName: "buildCardTitle"
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: card.title
                        color: "white"
                        font.bold: true
                        lineHeight: 1.1
                    }
                }
                Rectangle {
                    // Description box: rounded below only; its text scrolls inside.
                    objectName: "buildCardInfoBox"
                    visible: card.verifiedForm
                    width: parent.width
                    height: 100
                    radius: 10
                    color: "white"
                    Rectangle { width: parent.width; height: 10; color: "white" }
                    Flickable {
                        id: infoScroll
                        anchors.fill: parent
                        anchors.margins: 8
                        contentHeight: infoText.height
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        SelectableText {
                            id: infoText
                            objectName: "buildCardInfo"
                            width: infoScroll.width
                            text: card.info
                            wrapMode: TextEdit.Wrap
                        }
                    }
                }
                Item { visible: card.verifiedForm; width: 1; height: 10 }
                IconTextButton {
                    objectName: "buildCardOpenLink"
                    iconName: "link"
                    contentColor: "white"
                    width: parent.width
                    height: 36
                    topInset: 0
                    bottomInset: 0
                    text: qsTr("Open Link")
                    Material.background: card.accentColor
                    Material.foreground: "white"
                    onClicked: card.openLink(card.buildId)
                }
                Item { width: 1; height: 10 }
                IconTextButton {
                    objectName: "buildCardCopyPanel"
                    iconName: "content_copy"
                    contentColor: "white"
                    width: parent.width
                    height: 36
                    topInset: 0
                    bottomInset: 0
                    text: qsTr("Copy Panel")
                    Material.background: card.accentColor
                    Material.foreground: "white"
                    onClicked: card.copyPanel(card.buildinfo)
                }
            }
        }
    }

    // The verified badge, and the gear of an official build: over the card's edge.
    Icon {
        objectName: "buildCardVerified"
        visible: card.verifiedForm
        x: frame.x + 235
        y: frame.y - 15
        size: 80
        name: "verified"
        color: "#FFC107"

    }
    Icon {
        objectName: "buildCardOfficial"
        visible: card.verifiedForm && card.official
        x: frame.x + 235
        y: frame.y + 65
        size: 80
        name: "settings"
        color: "#FF8A65"

    }
}
