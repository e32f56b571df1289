// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtTest
import Digbox

// The field destroyed in every way a Qt Quick program destroys an item, while it has the active
// focus and from its own handlers, with and without a number half typed (which is read when the
// field loses the focus). The sanitizers report any touch of it afterwards.
Item {
    id: root
    width: 400
    height: 400

    property bool destroyOnChange: false
    property bool destroyOnRangeOut: false
    property var ending: null // what a handler of the field does to end it

    Component {
        id: fieldComponent
        DigboxField {
            width: 200
            granControl: true
            vGran: 10
        }
    }

    Component { id: baseComponent; Item {} }
    Loader { id: loader; active: false; sourceComponent: fieldComponent }
    StackView { id: stack; y: 60; width: 300; height: 100 }
    Column {
        y: 200
        Repeater { id: repeater; model: 0; delegate: fieldComponent }
    }

    TestCase {
        name: "Lifetime"
        when: windowShown

        function cleanup() {
            root.destroyOnChange = false
            root.destroyOnRangeOut = false
            root.ending = null
            loader.active = false
            stack.clear()
            repeater.model = 0
            wait(0)
        }

        // Where the field comes from, with the handlers that may end it.
        function make(kind) {
            let field = made(kind)
            field.changed.connect(function() { if (root.destroyOnChange && root.ending) root.ending(field) })
            field.rangeOut.connect(function() { if (root.destroyOnRangeOut && root.ending) root.ending(field) })
            return field
        }
        function made(kind) {
            if (kind === "loader") {
                loader.active = true
                return loader.item
            }
            if (kind === "stack") {
                stack.push(baseComponent, {}, StackView.Immediate) // pop() leaves the last item
                return stack.push(fieldComponent, {}, StackView.Immediate)
            }
            if (kind === "repeater") {
                repeater.model = 1
                return repeater.itemAt(0)
            }
            return createTemporaryObject(fieldComponent, root, { y: 320 })
        }
        // How it goes.
        function end(kind, field) {
            if (kind === "loader")
                loader.active = false
            else if (kind === "stack")
                stack.pop(StackView.Immediate)
            else if (kind === "repeater")
                repeater.model = 0
            else
                field.destroy()
        }

        function test_destroyedWithTheActiveFocus_data() {
            let rows = []
            for (const kind of ["loader", "stack", "repeater", "destroy()"]) {
                for (const halfTyped of [false, true]) {
                    for (const when of ["from outside", "from changed", "from rangeOut"])
                        rows.push({ tag: kind + ", " + when + (halfTyped ? ", half typed" : ""),
                                    kind: kind, halfTyped: halfTyped, when: when })
                }
            }
            return rows
        }

        function test_destroyedWithTheActiveFocus(data) {
            let field = make(data.kind)
            verify(field)
            field.repairOnLeave = data.halfTyped
            field.forceActiveFocus()
            verify(field.activeFocus)
            keyClick("4")
            compare(field.text, "4")
            let gone = false
            field.Component.destruction.connect(function() { gone = true })
            // "" is half typed (left as typed until the field is left); 44 and 99 are out of range.
            let keys = data.halfTyped ? [Qt["Key_Backspace"]] : []
            if (data.when === "from changed")
                keys = [data.halfTyped ? Qt["Key_Backspace"] : "4"]
            else if (data.when === "from rangeOut")
                keys = data.halfTyped ? [Qt["Key_Backspace"], "9", "9"] : ["4"]
            root.ending = function(f) { end(data.kind, f) }
            root.destroyOnChange = data.when === "from changed"
            root.destroyOnRangeOut = data.when === "from rangeOut"
            for (const key of keys)
                keyClick(key)
            if (data.when === "from outside")
                end(data.kind, field)
            tryVerify(function() { return gone })
            wait(0)
            // The window goes on taking keys.
            keyClick("1")
        }

        // Destroyed from its changed handler in the middle of each kind of edit.
        function test_destroyedDuringAnEdit_data() {
            return [{ tag: "a paste" }, { tag: "an undo" }, { tag: "a step of the wheel" }, { tag: "a step of the Up key" }]
        }

        function test_destroyedDuringAnEdit(data) {
            let field = make("destroy()")
            field.increment = 1
            field.forceActiveFocus()
            keyClick("1") // in range, so that a step up can be made
            field.selectAll()
            field.copy()
            field.cursorPosition = 1
            let gone = false
            field.Component.destruction.connect(function() { gone = true })
            root.ending = function(f) { f.destroy() }
            root.destroyOnChange = true
            if (data.tag === "a paste")
                keySequence(StandardKey.Paste)
            else if (data.tag === "an undo")
                keySequence(StandardKey.Undo)
            else if (data.tag === "a step of the wheel")
                mouseWheel(field, 5, 5, 0, 120)
            else
                keyClick(Qt["Key_Up"])
            tryVerify(function() { return gone })
        }
    }
}
