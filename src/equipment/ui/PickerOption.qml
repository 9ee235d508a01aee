import QtQuick
import QtQuick.Controls
import Lumivane

// One picker option: the picture on a card and the translated name, laid out
// at its natural size and scaled down (never up) to the list's width. The whole
// row is one tap target.
Item {
    id: option
    required property string key
    required property string label
    required property string image

    property real rowWidth: 400
    property real rowHeight: 150
    property real pictureSize: 140
    // Weapon rows spread card and name evenly; set rows pack them from the start.
    property bool spreadEvenly: true
    property real labelWidth: 200
    readonly property real fit: width > 0 ? Math.min(1, width / rowWidth) : 1

    signal chosen(string key)

    objectName: "pickerOption:" + key
    implicitHeight: rowHeight * fit

    Item {
        width: option.rowWidth
        height: option.rowHeight
        scale: option.fit
        transformOrigin: Item.TopLeft

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            // Even spreading: the free width shared out before, between and after the two parts.
            readonly property real gap: option.spreadEvenly
                                        ? Math.max(0, (option.rowWidth - card.width - name.width) / 3) : 10
            x: option.spreadEvenly ? gap : 0
            spacing: gap

            PictureCard {
                id: card
                image: option.image
                pictureWidth: option.pictureSize
                pictureHeight: option.pictureSize
                elevation: 3
                shownScale: option.fit
                // The name stands beside the picture: no caption repeats it.
                plain: true
                // The whole row is the tap target.
                tappable: false
            }

            Label {
                id: name
                anchors.verticalCenter: parent.verticalCenter
                width: option.spreadEvenly ? option.labelWidth : implicitWidth
                text: option.label
                color: "black"
                font.pixelSize: 20
                wrapMode: option.spreadEvenly ? Text.Wrap : Text.NoWrap
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: option.chosen(option.key)
    }
}
