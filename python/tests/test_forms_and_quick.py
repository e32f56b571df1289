# SPDX-License-Identifier: MIT
# A form made in Qt Designer with the C++ plugin, loaded and compiled by PyQt6; and DigboxField in a
# QML program driven from Python.
import io
import os
import pathlib

from PyQt6 import uic
from PyQt6.QtCore import QObject, QUrl
from PyQt6.QtGui import QColor
from PyQt6.QtWidgets import QWidget

import digbox

FORM = pathlib.Path(__file__).resolve().parents[2] / "tests" / "designer" / "form.ui"


def check_form(ui):
    quantity = ui.quantity
    assert isinstance(quantity, digbox.TDigbox)
    assert quantity.IntOnly() and quantity.PositiveOnly() and quantity.NotExp() and quantity.GranControl()
    assert (quantity.HGran(), quantity.VGran(), quantity.Increment()) == (1.0, 99.5, 2.5)
    assert quantity.RepairOnLeave()
    assert quantity.GranColor() == QColor(0, 128, 255)


def test_a_designer_form_loads_with_loadUi(qtbot):
    form = uic.loadUi(str(FORM))
    qtbot.addWidget(form)
    check_form(form)


def test_a_designer_form_compiles_with_pyuic(qtbot):
    code = io.StringIO()
    uic.compileUi(str(FORM), code)
    assert "import digbox" in code.getvalue()
    namespace = {}
    exec(code.getvalue(), namespace)
    ui = namespace["Ui_NumberForm"]()
    form = QWidget()
    qtbot.addWidget(form)
    ui.setupUi(form)
    check_form(ui)


QML = b"""
import QtQuick
import QtQuick.Controls
import Digbox
ApplicationWindow {
    width: 200; height: 80; visible: true
    DigboxField { objectName: "price"; granControl: true; hGran: 1; vGran: 10; focus: true }
}
"""


def test_digboxfield_in_a_python_qml_program(qtbot, tmp_path):
    from PyQt6.QtQml import QQmlApplicationEngine
    engine = QQmlApplicationEngine()
    digbox.add_qml_import_path(engine)
    assert os.path.isfile(os.path.join(digbox.qml_import_path(), "Digbox", "qmldir"))
    warnings = []
    engine.warnings.connect(lambda errors: warnings.extend(error.toString() for error in errors))
    (tmp_path / "order.qml").write_bytes(QML)
    engine.load(QUrl.fromLocalFile(str(tmp_path / "order.qml")))
    assert engine.rootObjects(), warnings
    price = engine.rootObjects()[0].findChild(QObject, "price")
    out = []
    price.rangeOut.connect(lambda: out.append(price.property("text")))
    price.setProperty("text", "20")
    assert price.property("granError") is True and out == ["20"]
    assert price.property("acceptableNumber") is False
    price.setProperty("text", "2.5")
    assert price.property("value") == 2.5 and price.property("granError") is False
