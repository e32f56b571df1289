# SPDX-License-Identifier: MIT
# The Python order form of examples/python: OK waits for two acceptable numbers.
import pathlib
import runpy

import pytest
from PyQt6.QtCore import QLocale

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "python" / "orderform.py"


@pytest.fixture
def form(qtbot):
    QLocale.setDefault(QLocale(QLocale.Language.English, QLocale.Country.UnitedStates))
    # The example's definitions, without running its main().
    example = runpy.run_path(str(EXAMPLE))
    dialog = example["OrderForm"]()
    qtbot.addWidget(dialog)
    dialog.show()
    qtbot.waitExposed(dialog)
    yield dialog
    QLocale.setDefault(QLocale.c())


def retype(qtbot, field, text):
    field.setFocus()
    field.selectAll()
    qtbot.keyClicks(field, text)


def test_ok_waits_for_both_numbers(qtbot, form):
    assert not form.ok.isEnabled()  # the price of 0 lies below its range
    retype(qtbot, form.price, "12.5")
    assert form.ok.isEnabled()
    assert form.order() == (1, 12.5)
    retype(qtbot, form.quantity, "5000")  # above 1000
    assert not form.ok.isEnabled()
    retype(qtbot, form.quantity, "3")
    assert form.ok.isEnabled() and form.order() == (3, 12.5)
