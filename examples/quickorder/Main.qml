// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    title: qsTr("Order")
    width: 360
    height: 170
    visible: true

    OrderForm {
        anchors.fill: parent
        anchors.margins: 12
        onAccepted: Qt.quit()
        onRejected: Qt.quit()
    }
}
