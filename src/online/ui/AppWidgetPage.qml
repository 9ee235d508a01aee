import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumivane

// The home-screen panel set-up page: the account cookie (masked), the server
// region and a link to the help page; "Save" keeps them on the device and,
// on iOS, hands them to the native panel and closes.
Page {
    id: page
    objectName: "appWidgetPage"
    property string pageName
    property string pageTitle

    AppWidgetPageModel {
        id: widget
        onCookieLoaded: cookieField.showMask()
        onCloseRequested: {
            const view = page.StackView.view
            if (view && view.depth > 1)
                view.pop()
            else
                Qt.quit()
        }
    }
    Component.onCompleted: widget.fetchserverstaus()

    header: OnlinePageBar {
        title: qsTr("Setup Widget")
        onBack: page.StackView.view.pop()
        actions: ToolButton {
            objectName: "saveButton"
            text: qsTr("Save")
            font.pixelSize: 16
            font.weight: Font.Medium
            font.capitalization: Font.MixedCase
            Material.foreground: "white"
            // Until the stored values are in, a save would overwrite them.
            enabled: widget.loaded
            onClicked: widget.save()
        }
    }

    Flickable {
        id: body
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            // Full width on phones; a readable column on wide windows.
            width: Math.min(body.width - 32, 720)
            x: (body.width - width) / 2
            y: 24
            spacing: 16

            MaskedCookieField {
                id: cookieField
                objectName: "cookieField"
                width: parent.width
                model: widget
            }

            Label {
                objectName: "noKeychainNote"
                visible: widget.noKeychain
                width: parent.width
                wrapMode: Text.Wrap
                font.pixelSize: 14
                text: qsTr("The cookie cannot be read or saved here: this device has no keychain to keep it in. What you type stays only while this page is open.")
            }

            OutlinedButton {
                id: regionButton
                objectName: "regionButton"
                text: widget.serverLabel
                font.pixelSize: 16
                implicitWidth: Math.max(120, implicitContentWidth + leftPadding + rightPadding)
                onClicked: regionPicker.open()
                contentItem: Item {
                    implicitWidth: regionRow.implicitWidth
                    implicitHeight: regionRow.implicitHeight
                    Row {
                        id: regionRow
                        anchors.centerIn: parent
                        spacing: 4
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: regionButton.text
                            font: regionButton.font
                            color: AppShell.themeFill
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "expand_more"
                            color: AppShell.themeFill
                        }
                    }
                }
            }

            IconTextButton {
                objectName: "helpButton"
                width: parent.width
                text: qsTr("How to obtain cookie")
                iconName: "help"
                highlighted: true
                Material.accent: AppShell.themeFill
                contentColor: AppShell.onThemeFill
                onClicked: widget.openHelp()
            }
        }
    }

    RegionPicker {
        id: regionPicker
        labels: widget.regionLabels
        onChosen: index => widget.chooseRegion(index)
    }
}
