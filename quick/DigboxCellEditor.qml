// SPDX-License-Identifier: MIT
import QtQuick
import Digbox

// DigboxField as a TableView's edit delegate (TableView.editDelegate, Qt 6.5 and later), set in
// the view's delegate:
//     delegate: TableViewDelegate { TableView.editDelegate: DigboxCellEditor { } }
// It fills its cell, starts from the cell's exact number (Qt::EditRole; all of it selected, so
// that typing replaces it) and writes back the number its text reads as, exactly, when the view
// commits (Enter), on Enter itself and when it loses the focus. Escape closes it and writes
// nothing. Nothing is written either for a text left as it started, an empty one, or a number
// that is not acceptable (out of range, with the field's correctionMode leaving it so), as with
// the Widgets delegate. Set the field's settings on it as on any DigboxField:
//     DigboxCellEditor { hGran: 0; vGran: 10; granControl: true }
DigboxField {
    id: editor

    // The role read and written: 2, Qt::EditRole, at the start.
    property int role: 2
    // The text the editor started from: left so, the cell is not written.
    property string startText

    anchors.fill: parent
    // What Enter or leaving does with a number the user typed that is not acceptable:
    // FieldRules.KeepAndFlag (the start) and CorrectToPreviousValue write nothing,
    // CorrectToNearestValue writes the nearest bound. Set this, not rules.correctionMode, which
    // would correct the text on Enter even where the user changed nothing.
    property int correctionMode: FieldRules.KeepAndFlag
    // valueChanged waits for the end of the edit; "-" may be typed first.
    repairOnLeave: true
    rules.keyboardTracking: false

    // The view and the cell, found as the editor opens: it lies over its cell's item.
    property var tableView: null
    property int cellColumn: -1
    property int cellRow: -1
    function cellIndex() {
        return tableView.modelIndex(Qt.point(cellColumn, cellRow))
    }

    // Writes the number into the cell, when there is one to write.
    function commit() {
        if (!tableView || text === startText || text === "")
            return
        let number = value
        if (!acceptableNumber) {
            if (correctionMode !== FieldRules.CorrectToNearestValue || isNaN(number))
                return
            number = Math.min(Math.max(number, hGran), vGran)
        }
        const index = cellIndex()
        if (!index.valid)
            return
        tableView.model.setData(index, number, role)
        startText = text
    }

    Component.onCompleted: {
        tableView = parent ? parent.TableView.view : null
        if (tableView) {
            const cell = tableView.cellAtPosition(Qt.point(parent.x + 1, parent.y + 1), true)
            cellColumn = cell.x
            cellRow = cell.y
            const data = tableView.model.data(cellIndex(), role)
            if (data !== undefined && data !== null && data !== "")
                value = data
        }
        startText = text
        selectAll()
        forceActiveFocus()
        const attached = editor.TableView
        if (attached.commit)
            attached.commit.connect(editor.commit) // Qt 6.5 and later
    }
    onAccepted: commit()
    onActiveFocusChanged: if (!activeFocus) commit()
}
