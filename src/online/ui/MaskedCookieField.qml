import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The cookie input: five lines in an outlined border, every character shown
// as "•". The real text stays in the model: each edit of the shown text goes
// to model.editCookie, which answers with the new mask. Paste and select-all
// are offered; copy and cut are not.
Item {
    id: field
    property AppWidgetPageModel model
    readonly property alias input: area

    implicitHeight: metrics.lineSpacing * 5 + area.topPadding + area.bottomPadding + 4

    function showMask() {
        area.applying = true
        area.text = field.model.shownCookie
        area.cursorPosition = area.length
        area.applying = false
    }

    FontMetrics { id: metrics; font: area.font }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "transparent"
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? AppShell.themeFill : "#9E9E9E"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 2
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        TextArea.flickable: TextArea {
            id: area
            objectName: "cookieInput"
            property bool applying: false
            wrapMode: TextEdit.WrapAnywhere
            selectByMouse: true
            background: null
            leftPadding: 12
            rightPadding: 12
            topPadding: 12
            bottomPadding: 12
            // A credential: no suggestions, no learning, no capitals.
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onTextChanged: {
                if (applying || !field.model)
                    return
                const cursor = cursorPosition
                const shown = field.model.editCookie(text, cursor)
                if (shown !== text) {
                    applying = true
                    text = shown
                    cursorPosition = cursor
                    applying = false
                }
            }
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Copy) || event.matches(StandardKey.Cut))
                    event.accepted = true
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: menu.popup()
            }
            Menu {
                id: menu
                objectName: "cookieMenu"
                MenuItem {
                    objectName: "cookiePaste"
                    text: qsTr("Paste")
                    enabled: area.canPaste
                    onTriggered: area.paste()
                }
                MenuItem {
                    objectName: "cookieSelectAll"
                    text: qsTr("Select all")
                    enabled: area.length > 0
                    onTriggered: area.selectAll()
                }
            }
        }
    }

    // The label sits on the border's top line, as outlined inputs show it.
    Rectangle {
        x: 10
        y: -height / 2
        width: label.implicitWidth + 8
        height: label.implicitHeight
        color: field.Material.backgroundColor
        Label {
            id: label
            anchors.centerIn: parent
            text: "Cookie"
            font.pixelSize: 12
            color: area.activeFocus ? AppShell.themeFill : "#757575"
        }
    }
}
