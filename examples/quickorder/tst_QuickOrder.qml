// SPDX-License-Identifier: MIT
import QtQuick
import QtTest

Item {
    width: 360
    height: 170

    OrderForm {
        id: form
        anchors.fill: parent
    }

    TestCase {
        name: "QuickOrder"
        when: windowShown

        function test_okOnlyWhileBothNumbersLieInRange_data() {
            return [
                { tag: "a price of 0 is below the range", quantity: "1", price: "0", ok: false },
                { tag: "both in range", quantity: "3", price: "2.5", ok: true },
                { tag: "too many", quantity: "1001", price: "2.5", ok: false },
                { tag: "a quantity beyond 32 bits", quantity: "1E20", price: "2.5", ok: false },
            ]
        }
        function test_okOnlyWhileBothNumbersLieInRange(row) {
            form.quantity.text = row.quantity
            form.price.text = row.price
            compare(form.okButton.enabled, row.ok)
        }

        function test_typedPriceAndSteppedQuantity() {
            form.price.text = ""
            form.price.forceActiveFocus()
            form.price.selectAll()
            for (const key of "12,5")
                keyClick(key)
            compare(form.price.text, "12.5")
            form.quantity.text = "1"
            form.quantity.forceActiveFocus()
            keyClick(Qt["Key_Up"])
            compare(form.quantity.text, "2")
            verify(form.okButton.enabled)
        }
    }
}
