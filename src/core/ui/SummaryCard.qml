import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A raised card listing lines of text, centred; the whole card is a tap target.
// Each line stays one line: the card's lines shrink together until the widest
// fits, down to minimumPixelSize; past that they wrap instead.
Rectangle {
    id: card
    property var lines: []
    property int elevation: 1
    property real pixelSize: 12
    property real minimumPixelSize: pixelSize
    // The lines are a sentence: they keep their size and wrap at their words.
    property bool sentence: false

    signal tapped()

    width: 170
    height: 100
    radius: 4
    color: "white"

    readonly property real textWidth: width - 4
    readonly property int largestSize: Math.max(1, Math.ceil(pixelSize - 0.01))
    // The widest line at the largest size.
    readonly property real widest: {
        let w = 0
        if (metrics.font.pixelSize > 0)
            for (const line of card.lines)
                w = Math.max(w, metrics.advanceWidth(line))
        return w
    }
    // All lines shrink together, so the card reads as one list.
    readonly property real fitScale: widest <= textWidth ? 1 : textWidth / widest
    // A sentence, or too long even at the smallest size (a value no editor
    // gives): the lines keep their size and wrap at their words, a value
    // staying with the last word of its label.
    readonly property bool cramped: sentence || fitScale < Math.min(1, minimumPixelSize / largestSize)
    readonly property real widthScale: cramped ? 1 : fitScale

    // Measures in the lines' own font.
    Label {
        id: probe
        visible: false
        font.pixelSize: card.largestSize
    }
    FontMetrics {
        id: metrics
        font: probe.font
    }

    CardShadow {
        elevation: card.elevation
        radius: card.radius
    }

    Column {
        id: lines
        objectName: card.objectName + ":lines"
        anchors.centerIn: parent
        width: card.textWidth / card.widthScale
        // Lines past the card's height shrink further, together, to fit it.
        scale: card.widthScale * Math.min(1, (card.height - 8) / Math.max(1, height * card.widthScale))
        Repeater {
            model: card.lines
            Label {
                required property string modelData
                required property int index
                objectName: card.objectName + ":line" + index
                width: lines.width
                horizontalAlignment: Text.AlignHCenter
                // A word joiner after the last colon keeps the value on its label's line.
                text: card.cramped ? modelData.replace(/:(?=[^:]*$)/, ":\u2060") : modelData
                color: "black"
                font.pixelSize: card.largestSize
                wrapMode: card.cramped ? Text.Wrap : Text.NoWrap
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
