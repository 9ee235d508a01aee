import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A slider row for a control row of the page controller: label, slider,
// value. A discrete slider runs over steps 0..divisions; C++ maps the step.
Row {
    id: control
    required property string key
    required property string label
    required property real from
    required property real to
    required property int divisions
    required property real position
    required property string valueText
    objectName: "slider:" + key
    spacing: 8

    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: control.label
        font.pixelSize: 15
        color: "black"
    }
    Slider {
        id: slider
        objectName: "sliderHandle:" + control.key
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(80, control.width - x - valueLabel.width - 16)
        from: control.divisions > 0 ? 0 : control.from
        to: control.divisions > 0 ? control.divisions : control.to
        stepSize: control.divisions > 0 ? 1 : 0
        snapMode: control.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
        value: control.position
        onMoved: PageController.applyControl(control.key, value)
    }
    Label {
        id: valueLabel
        anchors.verticalCenter: parent.verticalCenter
        text: control.valueText
    }
}
