// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Digbox

// A text field for numbers: TextField with the rules of FieldRules. It takes the application's
// style; the text is drawn in granColor while the number is out of range, and in the palette's
// text colour otherwise.
TextField {
    id: control

    property alias intOnly: rules.intOnly
    property alias positiveOnly: rules.positiveOnly
    property alias notExp: rules.notExp
    property alias granControl: rules.granControl
    property alias vGran: rules.vGran
    property alias hGran: rules.hGran
    property alias granColor: rules.granColor
    property alias increment: rules.increment
    property alias localeName: rules.localeName
    property alias value: rules.value
    readonly property alias granError: rules.granError
    readonly property alias decimalSeparator: rules.decimalSeparator

    // The bounds and step as assistive technology reads them for a spin box, while stepping is on.
    readonly property real minimumValue: rules.granControl ? rules.hGran : (rules.positiveOnly ? 0 : -1.7976931348623157e308)
    readonly property real maximumValue: rules.granControl ? rules.vGran : 1.7976931348623157e308
    readonly property real stepSize: rules.increment

    // The text changed and has been read: value, granError and the text are final.
    signal changed()
    // The number is out of range at this change (range control on).
    signal rangeOut()

    // Reads the text as a number, repairing a text that does not read to "0".
    function numb(): real {
        return rules.numb()
    }
    // Reads the number and tells whether it lies within low..high.
    function numbInGran(low: real, high: real): bool {
        return rules.numbInGran(low, high)
    }
    // Steps the number by count increments; false when no step can be made.
    function step(count: int): bool {
        return rules.step(count)
    }

    color: rules.granError ? rules.granColor : palette.text
    Accessible.role: rules.increment > 0 ? Accessible.SpinBox : Accessible.EditableText
    Accessible.description: rules.rangeDescription

    FieldRules {
        id: rules
        field: control
        onChanged: control.changed()
        onRangeOut: control.rangeOut()
    }
}
