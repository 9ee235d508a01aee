import QtQuick

// A panel built only when it comes near the visible part of the window, then
// kept (a tile keeps its state, a bar can animate). The page holds about two
// thousand items; those far below the fold would cost start-up time and
// memory for nothing until the player scrolls there. Until built it stands
// as an empty item of `placeholderHeight`, so the page keeps about its length.
// Its objectName is "lazy:" + the panel's, for tools that look for the panel.
Item {
    id: lazy
    property Component sourceComponent
    property string panelName
    property real placeholderHeight: 400
    readonly property bool built: loader.status === Loader.Ready
    readonly property bool building: loader.status === Loader.Loading
    // How far below the window's edge (in window heights) a panel is built.
    readonly property real margin: 0.25

    objectName: "lazy:" + panelName
    width: parent ? parent.width : 0
    height: loader.item ? loader.item.height : placeholderHeight

    function check() {
        const window = lazy.Window.window
        if (loader.active || !lazy.visible || !window)
            return
        const top = lazy.mapToItem(null, 0, 0).y
        const reach = window.height * lazy.margin
        if (top >= window.height + reach || top + lazy.height <= -reach)
            return
        // One already in sight is built at once, in the frame that shows it;
        // one still beyond the edge is built over a few frames, so scrolling
        // does not stall on it.
        loader.asynchronous = top >= window.height || top + lazy.height <= 0
        loader.active = true
    }

    Loader {
        id: loader
        width: parent.width
        active: false
        sourceComponent: lazy.sourceComponent
    }

    // Scrolling, resizing and layout all end in a new frame: look again then.
    Connections {
        target: lazy.Window.window
        enabled: !loader.active
        function onAfterAnimating() { lazy.check() }
    }
    Component.onCompleted: check()
}
