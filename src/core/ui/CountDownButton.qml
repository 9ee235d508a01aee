import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A button that, once its action starts a count-down, shows a white circle
// with the seconds left instead of its label and returns to idle at zero.
// Every tap reaches `tapped`, also while counting; the action decides
// whether to call startCountDown (which does nothing while busy). The count
// stops when the button is destroyed.
Button {
    id: button
    property string label
    // The fill, and the label and the seconds' circle on it; the seconds
    // themselves are in the fill's colour, on white.
    property color color: Material.primary
    property color textColor: "white"
    property real radius: 5
    property int labelSize: 18
    // Length of one second in ms; tests make it long and call tick() themselves.
    property int secondMs: 1000
    readonly property bool busy: remaining > 0
    property int remaining: 0

    signal tapped(bool busy)

    function startCountDown(seconds) {
        if (busy || seconds <= 0)
            return
        remaining = seconds
        clock.restart()
    }
    function tick() {
        if (remaining <= 0)
            return
        remaining -= 1
        if (remaining === 0)
            clock.stop()
    }

    Timer {
        id: clock
        interval: button.secondMs
        repeat: true
        onTriggered: button.tick()
    }

    onClicked: tapped(busy)
    padding: 0
    topInset: 0
    bottomInset: 0
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 30
        radius: button.radius
        color: button.color
        opacity: button.down ? 0.8 : 1
    }
    contentItem: Item {
        implicitWidth: button.busy ? badge.width : text.implicitWidth
        implicitHeight: 26
        Text {
            id: text
            objectName: "countDownLabel"
            anchors.centerIn: parent
            visible: !button.busy
            text: button.label
            color: button.textColor
            font.pixelSize: button.labelSize
        }
        Rectangle {
            id: badge
            objectName: "countDownBadge"
            anchors.centerIn: parent
            visible: button.busy
            width: 26
            height: 26
            radius: 13
            color: button.textColor
            // The seconds at 15 px while their ink fits inside the circle with
            // a pixel to spare; three digits are wider, so "100" shrinks.
            TextMetrics {
                id: full
                font.family: seconds.font.family
                font.pixelSize: 15
                text: seconds.text
            }
            TextMetrics {
                id: ink
                font: seconds.font
                text: seconds.text
            }
            Text {
                id: seconds
                objectName: "countDownSeconds"
                readonly property real reach: Math.hypot(full.tightBoundingRect.width, full.tightBoundingRect.height) / 2
                // Ink centred in the circle (a line box centres digits a little high).
                x: Math.round((badge.width - ink.tightBoundingRect.width) / 2 - ink.tightBoundingRect.x)
                y: Math.round((badge.height - ink.tightBoundingRect.height) / 2 - ink.tightBoundingRect.y - baselineOffset)
                text: button.remaining
                color: button.color
                font.pixelSize: reach > badge.radius - 1 ? Math.floor(15 * (badge.radius - 1) / reach) : 15
            }
        }
    }
}
