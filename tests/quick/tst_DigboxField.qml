// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtTest
import Digbox

Item {
    id: root
    width: 400
    height: 240

    DigboxField {
        id: field
        width: 200
    }
    DigboxField {
        id: other
        y: 60
        width: 200
    }
    // Met by one test each: a field as it is made, and two plain text fields for rules of their own.
    DigboxField {
        id: fresh
        y: 120
        granControl: true
        hGran: 0.01
        vGran: 100000
    }
    TextField { id: plainA; y: 160 }
    TextField { id: plainB; y: 200 }
    Component { id: looseRules; FieldRules {} }
    property FieldRules loose: null

    SignalSpy { id: changedSpy; target: field; signalName: "changed" }
    SignalSpy { id: rangeOutSpy; target: field; signalName: "rangeOut" }
    SignalSpy { id: valueSpy; target: field; signalName: "valueChanged" }

    TestCase {
        name: "DigboxField"
        when: windowShown

        // Qt's values, which the qmllint of Qt 6.4 does not know by name.
        readonly property int controlModifier: 0x04000000
        readonly property int altModifier: 0x08000000
        readonly property int metaModifier: 0x10000000
        readonly property int digitsOnly: 0x10000
        readonly property int formattedNumbersOnly: 0x20000

        readonly property var defaults: ({ intOnly: false, positiveOnly: false, notExp: false, granControl: false,
                                           vGran: 0, hGran: 0, increment: 0, readOnly: false, repairOnLeave: false })
        readonly property var ruleDefaults: ({ stepType: FieldRules.DefaultStepType, displayDecimals: -1, prefix: "",
                                                suffix: "", siPrefixes: false, buttonSymbols: FieldRules.NoButtons })

        // A field with the row's options and text, all of it selected, so that typing replaces it.
        function prepare(options, text) {
            field.localeName = "C"
            Object.assign(field, defaults, options || {})
            Object.assign(field.rules, ruleDefaults)
            field.text = text === undefined ? "" : text
            field.forceActiveFocus()
            field.selectAll()
            changedSpy.clear()
            rangeOutSpy.clear()
            valueSpy.clear()
        }
        // Characters as typed keys; longer names as keys that type nothing ("Up" for Qt.Key_Up).
        function type(keys) {
            for (const key of keys)
                keyClick(key.length > 1 ? Qt["Key_" + key] : key)
        }

        function test_typing_data() {
            return [
                { tag: "digits", keys: "12", text: "12" },
                { tag: "a comma becomes the separator", keys: "1,5", text: "1.5" },
                { tag: "one separator only", keys: "1.5.2", text: "1.52" },
                { tag: "no separator for integers", options: { intOnly: true }, keys: "1.5", text: "15" },
                { tag: "a letter becomes E", keys: "1e5", text: "1E5" },
                { tag: "one exponent letter", keys: "1e5e", text: "1E5" },
                { tag: "no separator in the exponent", keys: "12x5,5", text: "12E55" },
                { tag: "no exponent letter first", keys: "e1", text: "1" },
                { tag: "no exponent letter with notExp", options: { notExp: true }, keys: "1e5", text: "15" },
                { tag: "a minus after E", keys: "1e-5", text: "1E-5" },
                { tag: "a minus typed first is repaired", keys: "-5", text: "05" },
                { tag: "no minus with positiveOnly", options: { positiveOnly: true }, keys: "-5", text: "5" },
                { tag: "no minus inside", keys: "12-", text: "12" },
                { tag: "symbols are swallowed", keys: "1+2 3/", text: "123" },
                { tag: "Backspace passes", keys: ["1", "2", "Backspace"], text: "1" },
                { tag: "integers rewrite a negative exponent", options: { intOnly: true }, keys: "25e-1", text: "251" },
            ]
        }
        function test_typing(row) {
            prepare(row.options)
            type(row.keys)
            compare(field.text, row.text)
        }

        function test_aWrittenTextIsReadAndRepaired() {
            prepare({}, "abc")
            compare(field.text, "0", "a text that does not read")
            prepare({ positiveOnly: true }, "-7")
            compare(field.text, "0", "a negative text with positiveOnly")
            compare(field.value, 0)
        }

        function test_rangeControl_data() {
            return [
                { tag: "inside", text: "5", error: false, rangeOut: 0 },
                { tag: "on the lower bound", text: "1", error: false, rangeOut: 0 },
                { tag: "above", text: "11", error: true, rangeOut: 1 },
                { tag: "below", text: "-3", error: true, rangeOut: 1 },
            ]
        }
        function test_rangeControl(row) {
            prepare({ granControl: true, hGran: 1, vGran: 10 }, "7")
            field.text = row.text
            compare(field.granError, row.error)
            compare(rangeOutSpy.count, row.rangeOut)
            compare(changedSpy.count, 1)
            verify(Qt.colorEqual(field.color, row.error ? field.granColor : field.palette.text))
            compare(field.Accessible.description === "", !row.error)
            if (row.error)
                verify(field.Accessible.description.indexOf("1") >= 0 && field.Accessible.description.indexOf("10") >= 0)
            field.text = "5"
            compare(field.granError, false, "back in range")
            verify(Qt.colorEqual(field.color, field.palette.text), "in the style's colour again")
            field.palette.text = "navy"
            verify(Qt.colorEqual(field.color, "navy"), "which it follows again")
            field.palette.text = undefined
        }

        function test_valueIsWrittenAndRead() {
            prepare({})
            field.value = 2.5
            compare(field.text, "2.5")
            compare(valueSpy.count, 1)
            field.intOnly = true
            field.value = 3.5
            compare(field.text, "4", "integers round ties to even")
            field.text = "3E10"
            verify(isNaN(field.value), "a value beyond 32 bits reads as no number")
            let raised = false
            try {
                field.rules.numb()
            } catch (error) {
                raised = true
            }
            verify(raised, "numb raises for it")
            compare(field.text, "3E10", "and leaves the text")
        }

        function test_settingsGivenAtCreation_data() {
            return [
                { tag: "a value is written once the field is made", properties: "intOnly: true; value: 3.5", text: "4" },
                { tag: "a text is read", properties: "positiveOnly: true; text: \"-2\"", text: "0" },
                { tag: "later settings through the rules", text: "",
                  properties: "rules { allowEmpty: true; displayDecimals: 1 } rules.acceptsExpression: true" },
                { tag: "a text out of range warns", properties: "granControl: true; vGran: 1; text: \"5\"", text: "5",
                  error: true },
            ]
        }
        function test_settingsGivenAtCreation(row) {
            const made = Qt.createQmlObject("import Digbox\nDigboxField { " + row.properties + " }", root)
            compare(made.text, row.text)
            compare(made.granError, row.error === true)
            made.destroy()
        }

        function test_stepping_data() {
            return [
                { tag: "Up", options: {}, text: "1", key: "Up", result: "1.5" },
                { tag: "Page Down", options: {}, text: "1", key: "PageDown", result: "-4" },
                { tag: "stops at the bound", options: { granControl: true, hGran: 0, vGran: 2 }, text: "1.8",
                  key: "Up", result: "2" },
                { tag: "integers step by whole numbers", options: { intOnly: true }, text: "1", key: "Up",
                  result: "2" },
                { tag: "not below 0 with positiveOnly", options: { positiveOnly: true }, text: "0.2",
                  key: "Down", result: "0" },
                { tag: "read-only fields do not step", options: { readOnly: true }, text: "1", key: "Up",
                  result: "1" },
            ]
        }
        function test_stepping(row) {
            prepare(Object.assign({ increment: 0.5 }, row.options), row.text)
            type([row.key])
            compare(field.text, row.result)
        }

        // Spin boxes' names for the bounds and the step are the same properties, and steps adapt
        // to the number as they do in a spin box.
        function test_spinBoxNames() {
            prepare({}, "1234")
            field.from = -5
            field.to = 5000
            field.stepSize = 0.5
            compare([field.hGran, field.vGran, field.increment], [-5, 5000, 0.5])
            field.rules.stepType = FieldRules.AdaptiveDecimalStepType
            type(["Up"])
            compare(field.text, "1334")
            type(["PageDown"])
            compare(field.text, "334")
        }

        // Without the focus the field shows its number rounded, drawn over its text, which keeps
        // the exact number; with the focus, the text as typed.
        function test_shownPrecision() {
            prepare({ granControl: true, hGran: 0, vGran: 10 }, "23.976")
            field.rules.displayDecimals = 2
            other.forceActiveFocus()
            compare(field.rules.shownText, "23.98")
            compare([field.text, field.value], ["23.976", 23.976])
            let cover = null
            for (let i = 0; i < field.children.length; ++i) {
                if (field.children[i].text === "23.98")
                    cover = field.children[i]
            }
            verify(cover && cover.visible)
            compare(field.color.a, 0, "the field's own text is hidden under it")
            compare(String(cover.color), String(field.granColor), "out of range: the warning's colour")
            field.forceActiveFocus()
            compare(field.rules.shownText, "23.976")
            verify(!cover.visible)
            verify(field.color.a > 0)
            field.rules.displayDecimals = -1
        }

        // The Text drawn over an item with this text, or null.
        function textShowing(item, text) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.text === text && child.visible)
                    return child
                const inner = textShowing(child, text)
                if (inner)
                    return inner
            }
            return null
        }

        // The units beside the number, in room added to the padding, and no part of the text.
        function test_units() {
            prepare({}, "12.5")
            const left = field.leftPadding
            const right = field.rightPadding
            field.rules.prefix = "\u2248"
            field.rules.suffix = " mm"
            const before = textShowing(field, "\u2248")
            const after = textShowing(field, " mm")
            verify(before && after)
            compare(field.leftPadding, left + before.implicitWidth)
            compare(field.rightPadding, right + after.implicitWidth)
            compare(before.x + before.width, field.leftPadding, "the prefix right before the number")
            fuzzyCompare(after.x, field.leftPadding + field.contentWidth, 0.5, "the suffix right after it")
            field.rules.siPrefixes = true
            field.rules.displayDecimals = 1
            field.text = "4700"
            other.forceActiveFocus()
            const cover = textShowing(field, "4.7k")
            verify(cover, "the rounded number with its prefix")
            fuzzyCompare(after.x, field.leftPadding + cover.contentWidth, 0.5, "and the suffix after it")
            compare([field.text, field.value], ["4700", 4700])
            field.rules.prefix = ""
            field.rules.suffix = ""
            compare([field.leftPadding, field.rightPadding], [left, right], "the room goes with the units")
        }

        // The step buttons: the style's tool buttons at the right edge, which step as Up and Down do
        // and are enabled only where a step can be made.
        function stepButton(name) {
            const found = []
            const look = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.Accessible.name === name && child.visible)
                        found.push(child)
                    look(child)
                }
            }
            look(field)
            return found.length === 1 ? found[0] : null
        }

        function test_stepButtons_data() {
            return [
                { tag: "inside the bounds", text: "5", up: true, down: true },
                { tag: "at the upper bound", text: "10", up: false, down: true },
                { tag: "read-only", text: "5", readOnly: true, up: false, down: false },
                { tag: "stepping off", text: "5", increment: 0, up: false, down: false },
            ]
        }
        function test_stepButtons(row) {
            prepare({ granControl: true, hGran: 0, vGran: 10, increment: row.increment === undefined ? 1 : row.increment }, row.text)
            verify(!stepButton("Step up"), "none unless asked for")
            const right = field.rightPadding
            field.rules.buttonSymbols = FieldRules.UpDownArrows
            const up = stepButton("Step up")
            const down = stepButton("Step down")
            verify(up && down)
            verify(field.rightPadding >= right + up.width, "room for them")
            field.readOnly = !!row.readOnly
            compare([up.enabled, down.enabled], [row.up, row.down])
            if (row.up) {
                mouseClick(up)
                compare(field.text, String(Number(row.text) + 1))
                verify(field.activeFocus, "the field keeps the focus")
            }
            if (row.down) {
                mouseClick(down)
                compare(field.text, row.text === "10" ? "9" : row.text)
            }
            field.rules.buttonSymbols = FieldRules.PlusMinus
            compare([up.text, down.text], ["+", "\u2212"])
            field.readOnly = false
            field.rules.buttonSymbols = FieldRules.NoButtons
            verify(!stepButton("Step up"))
            compare(field.rightPadding, right)
        }

        // Rules moved off a text field give back the padding their units took.
        function test_unitsLeaveAFieldItLets() {
            const right = plainA.rightPadding
            root.loose = looseRules.createObject(root, { field: plainA, suffix: " kg" })
            verify(plainA.rightPadding > right)
            root.loose.field = null
            compare(plainA.rightPadding, right)
            verify(!textShowing(plainA, " kg"), "no unit stays behind")
            root.loose.destroy()
            root.loose = null
        }

        // Rules moved off a text field leave it as it was: its own text shows again, in its colour.
        function test_shownPrecisionLeavesAFieldItLets() {
            plainA.text = "9.87654"
            root.loose = looseRules.createObject(root, { field: plainA, displayDecimals: 1 })
            other.forceActiveFocus()
            compare(root.loose.shownText, "9.9")
            compare(plainA.color.a, 0)
            root.loose.field = null
            verify(plainA.color.a > 0)
            for (let i = 0; i < plainA.children.length; ++i)
                verify(plainA.children[i].text !== "9.9", "no cover stays behind")
            root.loose.destroy()
            root.loose = null
        }

        function test_wheelStepsOnlyWithTheFocus() {
            prepare({ increment: 1 }, "1")
            mouseWheel(field, 10, 10, 0, 120)
            compare(field.text, "2")
            mouseWheel(field, 10, 10, 0, 120, 0, controlModifier)
            compare(field.text, "12", "ten steps with Ctrl")
            other.forceActiveFocus()
            mouseWheel(field, 10, 10, 0, 120)
            compare(field.text, "12", "a scroll passes a field without the focus by")
        }

        function test_separatorFollowsTheLocale() {
            prepare({}, "1.5")
            field.localeName = "de_DE"
            compare(field.decimalSeparator, ",")
            compare(field.text, "1,5", "the number stays as it was")
            field.selectAll()
            type("2.5")
            compare(field.text, "2,5")
            compare(field.value, 2.5)
        }

        function test_acceptableNumber() {
            compare(fresh.acceptableNumber, false, "an empty field holds no number")
            compare(fresh.granError, false, "which range control has not met yet")
            fresh.text = "2500"
            compare(fresh.acceptableNumber, true)
            fresh.vGran = 1000
            compare(fresh.acceptableNumber, false, "a bound moved past it")
            compare(fresh.granError, false, "the latched flag waits for a change")
            fresh.granControl = false
            compare(fresh.acceptableNumber, true)
            fresh.intOnly = true
            fresh.text = "3E10"
            compare(fresh.acceptableNumber, false, "a read of it raises")
        }

        function test_altAndMetaTypeNothing() {
            prepare({}, "12")
            field.cursorPosition = 2
            keyClick("e", altModifier)
            keyClick("5", metaModifier)
            compare(field.text, "12")
        }

        // (Untyped: the qmllint of Qt 6.4 has no type for the hints.)
        function hintsOf(item) {
            return item.inputMethodHints
        }
        function test_givenInputHintsStay() {
            const given = Qt.createQmlObject("import Digbox; DigboxField { inputMethodHints: Qt.ImhDigitsOnly }", root)
            compare(hintsOf(given), digitsOnly)
            compare(hintsOf(field), formattedNumbersOnly)
            given.destroy()
        }

        function test_noWarningStaysBehind() {
            const normal = plainA.color.toString() // a copy, not a reference to the property
            root.loose = looseRules.createObject(plainA, { granControl: true, vGran: 1 })
            plainA.text = "5"
            verify(root.loose.granError)
            verify(!Qt.colorEqual(plainA.color, normal))
            root.loose.field = plainB
            verify(Qt.colorEqual(plainA.color, normal), "the field left gets its colour back")
            compare(plainA.Accessible.description, "", "and its description")
            plainB.text = "7"
            verify(root.loose.granError)
            verify(!Qt.colorEqual(plainB.color, normal))
            verify(Qt.colorEqual(plainA.color, normal), "the new field's warning is its own")
            root.loose.destroy()
            wait(0)
            verify(Qt.colorEqual(plainB.color, normal), "rules that go leave no warning behind")
            compare(plainB.Accessible.description, "")
        }

        function test_undoTakesBackAPasteWithItsRepair() {
            prepare({}, "-5")
            other.text = "-"
            other.selectAll()
            other.copy()
            field.forceActiveFocus()
            field.cursorPosition = 0
            keySequence("Ctrl+V")
            compare(field.text, "0", "\"--5\" does not read")
            keySequence("Ctrl+Z")
            compare(field.text, "-5")
            keySequence("Ctrl+Shift+Z")
            compare(field.text, "0")
        }

        function test_repairOnLeave() {
            prepare({ repairOnLeave: true })
            type("-")
            compare(field.text, "-", "left as typed while the field has the focus")
            other.forceActiveFocus()
            compare(field.text, "0", "and read as it is left")
            field.repairOnLeave = false
        }
    }
}
