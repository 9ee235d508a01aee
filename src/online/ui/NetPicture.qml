import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// A picture from a web address, at its own size and scaled down to fit
// maxWidth; a grey placeholder while it loads or when it cannot be loaded,
// or nothing at all there when `placeholder` is false.
Item {
    id: picture
    property string source
    property real maxWidth: 320
    // The width asked for (the links page); 0 means the picture's own width.
    property real requestedWidth: 0
    property bool placeholder: true
    readonly property bool ready: image.status === Image.Ready

    readonly property real shownWidth: requestedWidth > 0 ? Math.min(requestedWidth, maxWidth)
                                                          : Math.min(image.implicitWidth, maxWidth)
    width: ready ? shownWidth : (requestedWidth > 0 ? Math.min(requestedWidth, maxWidth) : maxWidth)
    height: ready && image.implicitWidth > 0 ? width * image.implicitHeight / image.implicitWidth : width * 9 / 16

    Image {
        id: image
        objectName: picture.objectName + ":image"
        anchors.fill: parent
        visible: picture.ready
        // Through our provider: web addresses only, size-capped, a grey (or
        // clear) picture when it cannot be had.
        source: picture.source.length > 0 ? "image://net/" + (picture.placeholder ? "" : "bare/")
                                            + encodeURIComponent(picture.source) : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: true
    }
    Rectangle {
        objectName: picture.objectName + ":box"
        anchors.fill: parent
        visible: picture.placeholder && !picture.ready
        color: "#EEEEEE"
        border.color: "#E0E0E0"
        Label {
            anchors.centerIn: parent
            text: image.status === Image.Loading ? "\u2026" : "\u25A1"
            color: "#9E9E9E"
            font.pixelSize: 28
        }
    }
}
