import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The region wheel: a popup at the bottom, a quarter of the window tall. It
// always opens on the first row; every row that comes to the centre is the
// chosen region at once, and tapping outside closes it.
Popup {
    id: picker
    objectName: "regionPicker"
    property var labels: []
    signal chosen(int index)
    // Rows only count once the wheel has been put back on its first row.
    property bool armed: false

    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    x: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height / 4 : 0
    y: parent ? parent.height - height : 0
    padding: 0

    onAboutToShow: {
        armed = false
        wheel.currentIndex = 0
    }
    onOpened: armed = true
    onClosed: armed = false

    Tumbler {
        id: wheel
        objectName: "regionWheel"
        anchors.centerIn: parent
        width: parent.width
        readonly property int rowHeight: 44
        // Odd, so one row stands in the middle; as many as the popup holds.
        visibleItemCount: {
            const rows = Math.max(1, Math.floor(picker.availableHeight / rowHeight))
            return rows % 2 === 1 ? rows : rows - 1
        }
        height: visibleItemCount * rowHeight
        wrap: false
        model: picker.labels
        onCurrentIndexChanged: if (picker.armed) picker.chosen(currentIndex)

        delegate: Label {
            required property var modelData
            required property int index
            objectName: "regionRow" + index
            text: modelData
            font.pixelSize: 20
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            readonly property real nearness: Math.max(0, 1 - Math.abs(Tumbler.displacement))
            scale: 1 + 0.3 * nearness
            opacity: 0.45 + 0.55 * nearness
        }
    }
}
