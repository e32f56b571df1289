#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The order form of examples/orderform in Python: the same Designer form, loaded with PyQt6.uic.

An integer quantity and a price with bounds; OK is enabled only while both hold an acceptable
number. Run it with Debian's Python once python3-digbox is installed:
    python3 orderform.py
"""

import pathlib
import sys

from PyQt6 import uic
from PyQt6.QtWidgets import QApplication, QDialog, QDialogButtonBox

import digbox

FORM = pathlib.Path(__file__).resolve().parent.parent / "orderform" / "OrderForm.ui"


class OrderForm(QDialog):
    def __init__(self, parent=None):
        super().__init__(parent)
        # The fields come with the options and bounds the form gives them in Designer.
        uic.loadUi(FORM, self)
        self.ok = self.buttons.button(QDialogButtonBox.StandardButton.Ok)
        for field in (self.quantity, self.price):
            field.acceptableNumberChanged.connect(self.update_ok)
        self.update_ok()

    def is_complete(self):
        # Asking changes nothing: a number still being typed is not repaired, only not acceptable.
        return self.quantity.hasAcceptableNumber() and self.price.hasAcceptableNumber()

    def update_ok(self):
        self.ok.setEnabled(self.is_complete())

    def order(self):
        """The quantity and the price, as numbers, once the form is complete."""
        return int(self.quantity.Numb()), self.price.Numb()


def main():
    app = QApplication(sys.argv)
    # The field speaks the user's language where it has a translation.
    from PyQt6.QtCore import QLocale
    digbox.InstallFieldTranslation(QLocale())
    form = OrderForm()
    if form.exec() == QDialog.DialogCode.Accepted:
        quantity, price = form.order()
        print(f"{quantity} at {digbox.FloatToStr(price)}: {digbox.FloatToStr(quantity * price)}")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
