import QtQuick
import Lumivane

// A wrapping row of chips (or any controls), 10 pixels apart both ways.
Flow {
    width: parent ? parent.width : 0
    spacing: 10
}
