import QtQuick
import QtQuick.Controls.Material
import Lumivane

// Draws one control row (the roles of controlRoles()) by its kind: filter and
// choice chips, a heading (a "\n" in it starts a second row), a slider row, a
// drop-down row or a text field. Every touch goes to PageController.applyControl
// with the row's key; a filter chip hands over its new selection, a choice chip
// true, a number field its text. A row's width gives the slider's, drop-down's or
// field's own width; a control wider than maxWidth is scaled down, never cut.
Loader {
    id: view
    // The control row: the delegate's model.
    property var row
    // Widest the control may be; a wider slider row is scaled down to fit.
    property real maxWidth: parent ? parent.width : 0

    readonly property string kind: row ? row.kind : ""
    // The narrowest the control can be drawn without being scaled down; 0: its own width.
    readonly property real minimumWidth: item && item.minimumWidth !== undefined ? item.minimumWidth : 0
    // Whether a field's caption that may give way (captionFromWidth) shows.
    property bool optionalCaptionShown: true

    sourceComponent: kind === "filterChip" || kind === "choiceChip" ? chipView
                   : kind === "heading" ? headingView
                   : kind === "slider" ? sliderView
                   : kind === "dropDown" ? dropDownView
                   : kind === "textField" ? textFieldView
                   : null
    // The row's width, or the control's natural one.
    function widthOr(natural) { return row && row.width > 0 ? row.width : natural }
    function fitScale(natural) { return natural > maxWidth && natural > 0 ? maxWidth / natural : 1 }

    Component {
        id: chipView
        Chip {
            objectName: view.row.key
            text: view.row.label
            tooltip: view.row.tooltip
            selected: view.row.selected
            checkmark: view.kind === "filterChip"
            selectedColor: view.row.selectedColor
            backgroundColor: view.row.backgroundColor
            maxWidth: view.maxWidth
            onTapped: PageController.applyControl(view.row.key, view.kind === "filterChip" ? !selected : true)
        }
    }

    Component {
        id: headingView
        Text {
            objectName: view.row.key
            width: view.maxWidth
            text: view.row.label
            font.pixelSize: 15
            color: "black"
            wrapMode: Text.Wrap
        }
    }

    Component {
        id: sliderView
        Item {
            width: Math.min(slider.implicitWidth, view.maxWidth)
            height: slider.implicitHeight * slider.scale
            SliderRow {
                id: slider
                transformOrigin: Item.TopLeft
                scale: view.fitScale(implicitWidth)
                sliderWidth: view.widthOr(200)
                controlId: view.row.key
                label: view.row.label
                from: view.row.from
                to: view.row.to
                divisions: view.row.divisions
                position: view.row.position
                valueText: view.row.valueText
                pixelSize: 15
                activeColor: view.row.selectedColor.length > 0 ? view.row.selectedColor : "transparent"
                inactiveColor: view.row.backgroundColor.length > 0 ? view.row.backgroundColor : "transparent"
            }
        }
    }

    Component {
        id: dropDownView
        Item {
            readonly property real minimumWidth: dropDown.minimumWidth
            width: Math.min(dropDown.implicitWidth, view.maxWidth)
            height: dropDown.implicitHeight * dropDown.scale
            DropDownRow {
                id: dropDown
                transformOrigin: Item.TopLeft
                scale: view.fitScale(implicitWidth)
                boxWidth: view.widthOr(110)
                maxWidth: view.maxWidth
                // A box narrower than the usual padding and arrow leave room
                // for shows its item in the compact form.
                compact: boxWidth < 80
                controlId: view.row.key
                label: view.row.label
                items: view.row.items
                itemValues: view.row.itemValues
                currentIndex: view.row.currentIndex
            }
        }
    }

    Component {
        id: textFieldView
        Item {
            readonly property real minimumWidth: field.minimumWidth
            width: Math.min(field.implicitWidth, view.maxWidth)
            height: field.implicitHeight * field.scale
            NumberFieldRow {
                id: field
                transformOrigin: Item.TopLeft
                scale: view.fitScale(implicitWidth)
                boxWidth: view.widthOr(100)
                maxWidth: view.maxWidth
                captionOptional: view.row.captionFromWidth > 0
                optionalCaptionShown: view.optionalCaptionShown
                controlId: view.row.key
                label: view.row.label
                text: view.row.text
                decimal: view.row.decimal
            }
        }
    }
}
