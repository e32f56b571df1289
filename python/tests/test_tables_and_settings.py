# SPDX-License-Identifier: MIT
# The field in PyQt6's item views through the delegate, and Qt's default factory with the field;
# QSettings through the INI layer.
import struct

from PyQt6.QtCore import QCoreApplication, QEvent, QSettings, Qt
from PyQt6.QtGui import QStandardItemModel
from PyQt6.QtWidgets import QTableView

import digbox


def bits(value):
    return struct.pack("<d", value)


class CountingModel(QStandardItemModel):
    """Counts every write, also of a value the model holds already."""

    def __init__(self, values):
        super().__init__(len(values), 1)
        for row, value in enumerate(values):
            super().setData(self.index(row, 0), value, Qt.ItemDataRole.EditRole)
        self.writes = 0

    def setData(self, index, value, role=Qt.ItemDataRole.EditRole):
        self.writes += 1
        return super().setData(index, value, role)


def open_editor(qtbot, view, row):
    view.setCurrentIndex(view.model().index(row, 0))
    qtbot.keyClick(view.viewport(), Qt.Key.Key_F2)
    editors = [e for e in view.viewport().findChildren(digbox.TDigbox) if e.isVisible()]
    assert len(editors) == 1
    return editors[0]


def settle():
    QCoreApplication.processEvents()
    QCoreApplication.sendPostedEvents(None, QEvent.Type.DeferredDelete)
    QCoreApplication.processEvents()


def test_the_delegate_edits_cells_exactly_and_writes_only_changes(qtbot):
    model = CountingModel([23.976, 0.1 + 0.2, 5.0])
    model.setData(model.index(2, 0), 10, digbox.ItemDelegate.Role.MaximumRole)
    model.writes = 0
    view = QTableView()
    qtbot.addWidget(view)
    delegate = digbox.ItemDelegate(view)
    delegate.setSuffix(" mm")
    view.setItemDelegate(delegate)
    view.setModel(model)
    view.setEditTriggers(QTableView.EditTrigger.EditKeyPressed)
    view.show()
    qtbot.waitExposed(view)
    view.setFocus()

    assert delegate.shownText(model.index(1, 0)) == "0.30000000000000004 mm"
    editor = open_editor(qtbot, view, 1)
    assert editor.text() == "0.30000000000000004" and editor.selectedText() == editor.text()
    qtbot.keyClick(editor, Qt.Key.Key_Return)
    settle()
    assert model.writes == 0  # unchanged: not written

    editor = open_editor(qtbot, view, 0)
    qtbot.keyClicks(editor, "23.977")
    qtbot.keyClick(editor, Qt.Key.Key_Return)
    settle()
    assert bits(model.data(model.index(0, 0))) == bits(23.977)

    editor = open_editor(qtbot, view, 2)
    qtbot.keyClicks(editor, "12")  # beyond the row's own bound
    qtbot.keyClick(editor, Qt.Key.Key_Return)
    settle()
    assert model.data(model.index(2, 0)) == 5.0

    editor = open_editor(qtbot, view, 2)
    qtbot.keyClicks(editor, "9")
    qtbot.keyClick(editor, Qt.Key.Key_Escape)
    settle()
    assert model.data(model.index(2, 0)) == 5.0


def test_the_default_factory_edits_numbers_with_the_field(qtbot):
    digbox.registerItemEditors()
    model = CountingModel([0.1 + 0.2])
    view = QTableView()
    qtbot.addWidget(view)
    view.setModel(model)
    view.show()
    qtbot.waitExposed(view)
    view.setFocus()
    editor = open_editor(qtbot, view, 0)
    assert editor.text() == "0.30000000000000004"
    qtbot.keyClick(editor, Qt.Key.Key_Return)
    settle()
    assert bits(model.data(model.index(0, 0))) == bits(0.1 + 0.2)


def test_settings_through_the_ini_layer_keep_the_file(tmp_path):
    path = tmp_path / "measurements.ini"
    original = "; written by hand\r\n[run]\r\nspeed=1,5\r\nname=Пробег\r\n\r\n[other]\r\nkeep=me\r\nlist=a, b\r\n"
    path.write_bytes(original.encode("utf-8"))
    settings = QSettings(str(path), digbox.iniSettingsFormat())
    assert settings.value("run/speed", type=float) == 1.5
    assert settings.value("run/speed", type=str) == "1,5"
    assert settings.value("run/name") == "Пробег"
    speed = settings.value("run/speed")
    assert float(speed) == 1.5 and str(speed) == "1,5"
    assert settings.value("other/list", type=list) == ["a", "b"]
    settings.setValue("run/speed", 2.25)  # written with the key's own ","
    settings.setValue("run/count", 3)
    settings.sync()
    assert settings.status() == QSettings.Status.NoError
    # The one value changed where it stands, the new key after the last of its section.
    expected = original.replace("speed=1,5", "speed=2,25").replace("name=Пробег\r\n", "name=Пробег\r\ncount=3\r\n")
    assert path.read_bytes().decode("utf-8") == expected
