import QtQuick
import QtQuick.Shapes

// A bar white up to a diagonal edge, then its colour (see StatBar).
Shape {
    id: shape
    property color colour: "black"

    ShapePath {
        strokeWidth: -1
        // Between the points at (0.75, 0.75) and (0.8, 0.9) of the box.
        fillGradient: LinearGradient {
            x1: shape.width * 0.75
            y1: shape.height * 0.75
            x2: shape.width * 0.8
            y2: shape.height * 0.9
            GradientStop { position: 0; color: "white" }
            GradientStop { position: 0.5; color: "white" }
            GradientStop { position: 0.5; color: shape.colour }
            GradientStop { position: 1; color: shape.colour }
        }
        startX: 0
        startY: 0
        PathLine { x: shape.width; y: 0 }
        PathLine { x: shape.width; y: shape.height }
        PathLine { x: 0; y: shape.height }
        PathLine { x: 0; y: 0 }
    }
}
