// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Digbox

// A quantity and a price, each watched against its range; OK only while both lie in range.
Column {
    id: form
    spacing: 8

    property alias quantity: quantity
    property alias price: price
    property alias okButton: okButton
    // Asking changes nothing: a number still being typed is not repaired, only not acceptable.
    readonly property bool complete: quantity.acceptableNumber && price.acceptableNumber

    signal accepted()
    signal rejected()

    Grid {
        columns: 2
        spacing: 8
        verticalItemAlignment: Grid.AlignVCenter

        Label { text: qsTr("Quantity (1 to 1000)") }
        DigboxField {
            id: quantity
            text: "1"
            intOnly: true
            positiveOnly: true
            granControl: true
            hGran: 1
            vGran: 1000
            increment: 1
            repairOnLeave: true
            Accessible.name: qsTr("Quantity")
        }
        Label { text: qsTr("Price (0.01 to 100000)") }
        DigboxField {
            id: price
            text: "0"
            positiveOnly: true
            granControl: true
            hGran: 0.01
            vGran: 100000
            granColor: "#cc0000"
            repairOnLeave: true
            Accessible.name: qsTr("Price")
        }
    }
    Row {
        spacing: 8
        anchors.right: parent.right
        Button {
            id: okButton
            text: qsTr("OK")
            enabled: form.complete
            onClicked: form.accepted()
        }
        Button {
            text: qsTr("Cancel")
            onClicked: form.rejected()
        }
    }
}
