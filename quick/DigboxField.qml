// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Digbox

// A text field for numbers: TextField with the rules of FieldRules. It takes the application's
// style, and draws its text in granColor while the number is out of range. The reads and the
// step are methods of its rules: field.rules.numb(), field.rules.numbInGran(low, high) and
// field.rules.step(count). (A method of the field itself would cost every field a store of its
// own at creation; the rules object is there anyway.) So are the settings added since the first
// ones, which every field would otherwise pay an alias for at creation: set them as a group,
// rules { displayDecimals: 2; keyboardTracking: false }, or one by one, rules.stepType: ...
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
    property alias repairOnLeave: rules.repairOnLeave
    property alias value: rules.value
    // Spin boxes' names for the bounds and the step: the same properties under a second name.
    property alias from: rules.hGran
    property alias to: rules.vGran
    property alias stepSize: rules.increment
    readonly property alias granError: rules.granError
    readonly property alias acceptableNumber: rules.acceptableNumber
    readonly property alias decimalSeparator: rules.decimalSeparator
    readonly property alias rules: rules

    // The text changed and has been read: value, granError and the text are final. (Raised by the
    // rules, as are the others.)
    signal changed()
    // The number is out of range at this change (range control on).
    signal rangeOut()
    // A character was refused by the keystroke filter, or a paste refused whole.
    signal inputRejected()
    // The user moved the number (typed, pasted, undone, stepped); never the program's writes.
    signal valueModified(real value)

    FieldRules {
        id: rules
        field: control
    }
}
