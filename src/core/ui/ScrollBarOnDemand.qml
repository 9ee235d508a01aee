import QtQuick
import QtQuick.Controls

// Gives `flickable` a horizontal scroll bar the first time `needed` holds, and
// shows it while it holds. Most rows of the page never overflow; a scroll bar
// each (with its states and transitions) would be built for nothing.
QtObject {
    id: onDemand
    property Flickable flickable
    property bool needed: false
    readonly property real barHeight: bar ? bar.implicitHeight : 0
    property ScrollBar bar: null
    readonly property Component barComponent: Component {
        ScrollBar {}
    }

    function attach() {
        if (!needed || bar || !flickable)
            return
        bar = barComponent.createObject(flickable, { "visible": Qt.binding(() => onDemand.needed) })
        flickable.ScrollBar.horizontal = bar
    }
    onNeededChanged: attach()
    onFlickableChanged: attach()
    Component.onCompleted: attach()
}
