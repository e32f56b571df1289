// SPDX-License-Identifier: MIT
// The delegates reach the window and their own cell by id.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Digbox

// The table of examples/measurements in Qt Quick: each value edited with DigboxCellEditor within
// the bounds of its row, and kept in the INI file by the model.
ApplicationWindow {
    id: window

    required property var measurements

    width: 420
    height: 240
    visible: true
    title: qsTr("Measurements")

    HorizontalHeaderView {
        id: header
        syncView: table
        anchors.left: table.left
        model: [qsTr("Quantity"), qsTr("Value")]
    }

    TableView {
        id: table
        objectName: "table"
        anchors.fill: parent
        anchors.topMargin: header.height
        columnWidthProvider: column => column === 0 ? 160 : 240
        model: window.measurements
        selectionModel: ItemSelectionModel {}

        delegate: Rectangle {
            id: cell

            required property int column
            required property bool current
            required property var display
            required property var minimum
            required property var maximum
            required property var suffix
            required property var decimals

            implicitHeight: 32
            color: current ? window.palette.highlight : window.palette.base
            // The value rounded to its decimals, with its unit; the quantity's name as it stands.
            Text {
                anchors.fill: parent
                anchors.leftMargin: 6
                verticalAlignment: Text.AlignVCenter
                color: cell.current ? window.palette.highlightedText : window.palette.text
                text: cell.column === 0 ? cell.display
                                        : Number(cell.display).toFixed(cell.decimals) + cell.suffix
            }

            TableView.editDelegate: DigboxCellEditor {
                objectName: "editor"
                granControl: true
                hGran: cell.minimum
                vGran: cell.maximum
                intOnly: cell.decimals === 0
                rules.suffix: cell.suffix
            }
        }
    }
}
