import QtQuick
import Lumivane

// One glyph of the embedded Material Design icon font, by its name in the icon
// table (icons.cpp): Icon { name: "link"; color: "white" }. Directional glyphs
// (chevrons, back arrow) mirror in right-to-left layouts.
Text {
    id: icon
    property string name
    property real size: 24
    readonly property bool mirrored: Icons.directional(name)
        && (LayoutMirroring.enabled || Qt.application.layoutDirection === Qt.RightToLeft)

    width: size
    height: size
    text: name.length > 0 ? Icons.glyph(name) : ""
    font.family: Icons.family
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrored ? -1 : 1
    }
}
