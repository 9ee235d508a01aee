import QtQuick

// One bar, 20 high. A new length animates over 500 ms with an ease-in curve;
// a bar shown for the first time starts at its length.
Item {
    id: bar
    property real length: 0
    property color colour: "black"
    // "solid", or "gradient": white up to a diagonal edge, then the colour.
    property string kind: "solid"
    property bool animated: false

    width: length
    height: 20

    Behavior on width {
        enabled: bar.animated
        NumberAnimation {
            duration: 500
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        }
    }
    Component.onCompleted: animated = true

    Rectangle {
        anchors.fill: parent
        visible: bar.kind !== "gradient"
        color: bar.colour
    }

    // Only a gradient bar (one character's) needs a shape: it comes from a
    // file of its own, so the shapes module is loaded only for a page that
    // shows one.
    Loader {
        anchors.fill: parent
        active: bar.kind === "gradient"
        source: active ? Qt.resolvedUrl("GradientBar.qml") : ""
        onLoaded: item.colour = Qt.binding(() => bar.colour)
    }
}
