import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A label and a slider for one slider control. A discrete slider runs over the
// steps 0..divisions and C++ turns the step into the value. Thumb and label
// show what the model says (a stored value off the track is shown clamped);
// only the user's move writes, through PageController.applyControl.
Row {
    id: row
    property string controlId
    property string label
    property real from: 0
    property real to: 1
    property int divisions: 0
    property real position: 0
    property string valueText
    // A negative label width takes the text's own width.
    property real labelWidth: -1
    property real sliderWidth: 200
    property real pixelSize: 20
    property color textColor: "black"
    // The slider's own parts (thumb, track, padding) drawn at this fraction
    // of their size, where the row is laid out smaller to fit.
    property real fit: 1
    readonly property Slider slider: control
    // A pointer pressed on a continuous slider's thumb that has not travelled yet.
    property bool thumbHeld: false

    objectName: "sliderRow:" + controlId
    spacing: 4

    readonly property real labelImplicitWidth: labelItem.implicitWidth
    readonly property font labelFont: labelItem.font
    property ToolTip valueTip: null
    // Track colours from the control's data; transparent: the theme's fill,
    // dark enough to stand out on the white cards in every theme (its light
    // accent nearly vanished there), and that fill faded for the inactive part.
    property color activeColor: "transparent"
    property color inactiveColor: "transparent"
    readonly property color trackColor: activeColor.a > 0 ? activeColor : AppShell.themeFill

    Label {
        id: labelItem
        objectName: row.controlId + ":label"
        width: row.labelWidth >= 0 ? row.labelWidth : implicitWidth
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: row.textColor
        font.pixelSize: row.pixelSize
        elide: Text.ElideRight
    }

    Slider {
        id: control
        objectName: row.controlId
        width: row.sliderWidth
        anchors.verticalCenter: parent.verticalCenter
        from: row.divisions > 0 ? 0 : row.from
        to: row.divisions > 0 ? row.divisions : row.to
        // A continuous slider's arrow keys step by one as well: with no step
        // size Qt steps by 0.1, which the stored integer would truncate away
        // going up. Drags are not snapped to it.
        stepSize: 1
        snapMode: row.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
        value: row.position
        onMoved: if (!row.thumbHeld) PageController.applyControl(row.controlId, value)
        Material.accent: row.trackColor
        padding: 6 * row.fit
        Binding { target: control.handle; property: "width"; value: 13 * row.fit; when: row.fit !== 1 }
        Binding { target: control.handle; property: "height"; value: 13 * row.fit; when: row.fit !== 1 }

        background: Rectangle {
            objectName: row.controlId + ":track"
            x: control.leftPadding
            y: control.topPadding + control.availableHeight / 2 - height / 2
            implicitWidth: 200
            implicitHeight: 4 * row.fit
            width: control.availableWidth
            height: 4 * row.fit
            radius: 2 * row.fit
            color: row.inactiveColor.a > 0 ? row.inactiveColor
                                           : Qt.rgba(row.trackColor.r, row.trackColor.g, row.trackColor.b, 0.33)
            Rectangle {
                objectName: row.controlId + ":active"
                width: control.visualPosition * parent.width
                height: parent.height
                radius: 2 * row.fit
                color: row.trackColor
            }
        }
        // A drag leaves the thumb where the finger was; after it, the model
        // decides where the thumb stands again.
        onPressedChanged: {
            if (!pressed) {
                row.thumbHeld = false
                value = Qt.binding(function () { return row.position })
            }
            else if (!row.valueTip)
                row.valueTip = valueTipComponent.createObject(control)
        }

        // A continuous slider takes the value under the pointer, a fraction
        // off the thumb's own even where it was pressed, and truncation turns
        // that into one less: a press on the thumb holds it until the pointer
        // travels, as a discrete slider's snapping does.
        PointHandler {
            enabled: row.divisions <= 0
            onActiveChanged: {
                if (active && control.handle)
                    row.thumbHeld = Math.abs(point.pressPosition.x - control.handle.x - control.handle.width / 2)
                                    <= control.handle.width / 2
            }
            onPointChanged: {
                if (row.thumbHeld && active
                        && Math.abs(point.position.x - point.pressPosition.x) >= Qt.styleHints.startDragDistance)
                    row.thumbHeld = false
            }
        }

        // Value indicator while dragging: a popup of its own, made on the
        // first press rather than with each of the page's sliders.
        Component {
            id: valueTipComponent
            ToolTip {
                parent: control.handle
                visible: control.pressed && row.valueText.length > 0
                text: row.valueText
            }
        }
    }
}
