import QtQuick

// A dialog made the first time it is wanted, then kept. A closed Material
// dialog still holds its whole item tree and transitions; the page has
// several that most visits never open. Its objectName is "dialog:" + the
// dialog's, for tools that look for the dialog before it is made.
QtObject {
    id: lazy
    property Component component
    property string dialogName
    // Where the dialog hangs (it centres itself in the window's overlay).
    property QtObject host
    property QtObject dialog: null

    objectName: "dialog:" + dialogName

    function get() {
        if (!dialog)
            dialog = component.createObject(host)
        return dialog
    }
}
