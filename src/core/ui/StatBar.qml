import QtQuick

// One bar, 20 high. A new length animates over 500 ms with an ease-in curve;
// a bar shown for the first time starts at its length.
// The bar is its own rectangle: the page draws a few hundred of them, and an
// item each for a fill and a shape loader would cost memory for nothing.
Rectangle {
    id: bar
    property real length: 0
    property color colour: "black"
    // "solid", or "gradient": white up to a diagonal edge, then the colour.
    property string kind: "solid"
    property bool animated: false

    width: length
    height: 20
    // A transparent rectangle draws nothing: the shape alone paints a gradient bar.
    color: kind === "gradient" ? "transparent" : colour

    Behavior on width {
        enabled: bar.animated
        NumberAnimation {
            duration: 500
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
        }
    }
    Component.onCompleted: {
        animated = true
        shapeFor()
    }

    // Only a gradient bar (one character's) needs a shape: it comes from a
    // file of its own, so the shapes module is loaded only for a page that
    // shows one, and it is made only for such a bar.
    property Item shape: null
    function shapeFor() {
        if (kind === "gradient" && !shape) {
            shape = Qt.createComponent(Qt.resolvedUrl("GradientBar.qml")).createObject(bar, {
                "width": Qt.binding(() => bar.width), "height": Qt.binding(() => bar.height),
                "colour": Qt.binding(() => bar.colour) })
        } else if (kind !== "gradient" && shape) {
            shape.destroy()
            shape = null
        }
    }
    onKindChanged: shapeFor()
}
