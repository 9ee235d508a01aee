import QtQuick

// A page cell's content, built when its row starts building (see ResponsiveRow).
Loader {
    width: parent ? parent.width : 0
    active: false
}
