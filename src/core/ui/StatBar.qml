import QtQuick
import QtQuick.Shapes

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

    Loader {
        anchors.fill: parent
        active: bar.kind === "gradient"
        sourceComponent: Shape {
            ShapePath {
                strokeWidth: -1
                // Between the points at (0.75, 0.75) and (0.8, 0.9) of the box.
                fillGradient: LinearGradient {
                    x1: bar.width * 0.75
                    y1: bar.height * 0.75
                    x2: bar.width * 0.8
                    y2: bar.height * 0.9
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 0.5; color: "white" }
                    GradientStop { position: 0.5; color: bar.colour }
                    GradientStop { position: 1; color: bar.colour }
                }
                startX: 0
                startY: 0
                PathLine { x: bar.width; y: 0 }
                PathLine { x: bar.width; y: bar.height }
                PathLine { x: 0; y: bar.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }
}
