# SPDX-License-Identifier: MIT
# The field from Python: keys typed and pasted, its number, its signals, range control.
import pytest
from PyQt6.QtCore import Qt
from PyQt6.QtGui import QColor, QGuiApplication
from PyQt6.QtWidgets import QLineEdit

import digbox


@pytest.mark.parametrize("keys, options, text", [
    ("12/.5", {}, "12.5"),             # a key that cannot form a number is swallowed
    ("-3.5", {"SetPositiveOnly": True}, "3.5"),
    ("7.25", {"SetIntOnly": True}, "725"),
    ("1e5", {"SetNotExp": True}, "15"),
    ("1e5", {}, "1E5"),                # the exponent letter, as the field writes it
])
def test_typed_keys_are_filtered(qtbot, field, keys, options, text):
    for setter, on in options.items():
        getattr(field, setter)(on)
    qtbot.keyClicks(field, keys)
    assert field.Text() == text
    assert field.text() == text  # the same text through QLineEdit's own property


def test_a_paste_is_filtered_as_typing_and_undone_in_one_step(qtbot, field):
    qtbot.keyClicks(field, "40")
    QGuiApplication.clipboard().setText("+/")
    field.paste()
    assert field.Text() == "40"
    QGuiApplication.clipboard().setText("2,5")
    field.selectAll()
    field.paste()
    assert field.Text() == "2.5"  # the comma typed or pasted becomes the separator
    qtbot.keyClick(field, Qt.Key.Key_Z, Qt.KeyboardModifier.ControlModifier)
    assert field.Text() == "40"
    assert field.isRedoAvailable()


def test_the_number_crosses_as_a_python_number(field):
    assert field.Numb() == 0  # an empty field reads as 0
    field.SetNumb(42)
    assert field.Text() == "42" and field.Numb() == 42
    field.SetNumb(2.5)
    assert field.Numb() == 2.5 and isinstance(field.Numb(), float)
    field.SetNumb(10**12)  # beyond 32 bits: a float
    assert field.Numb() == 1e12
    field.SetNumb(None)  # no number: the field is emptied, and reads as 0
    assert field.currentNumb() == 0
    field.SetIncrement(0.5)
    field.SetText("1")
    assert field.Step(3) and field.Numb() == 2.5
    assert isinstance(field, QLineEdit) and isinstance(field, digbox.TEdit)


def test_signals(qtbot, field):
    values, acceptable = [], []
    field.valueChanged.connect(values.append)
    field.acceptableNumberChanged.connect(acceptable.append)
    with qtbot.waitSignal(field.Changed):
        qtbot.keyClicks(field, "3")
    qtbot.keyClicks(field, "5")
    assert values == [3.0, 35.0]
    with qtbot.waitSignal(field.IntOnlyChanged) as blocker:
        field.SetIntOnly(True)
    assert blocker.args == [True]
    field.SetGranControl(True)
    field.SetHGran(1)
    field.SetVGran(10)
    field.SetText("5")
    assert acceptable[-1] is True and field.hasAcceptableNumber()


def test_range_control(qtbot, field):
    field.SetGranControl(True)
    field.SetHGran(0)
    field.SetVGran(100)
    field.SetGranColor(QColor(0, 128, 0))
    order = []
    field.RangeOut.connect(lambda: order.append("RangeOut"))
    field.GranErrorChanged.connect(lambda error: order.append(("GranError", error)))
    qtbot.keyClicks(field, "250")
    assert field.GranError() and not field.hasAcceptableNumber()
    assert order[:2] == ["RangeOut", ("GranError", True)]
    assert field.palette().color(field.foregroundRole()) == QColor(0, 128, 0)
    assert field.GranColor() == QColor(0, 128, 0)
    assert not field.NumbInGran(0, 100) and field.NumbInGran(0, 1000)
    qtbot.keyClick(field, Qt.Key.Key_Backspace)
    assert not field.GranError() and order[-1] == ("GranError", False)
    assert digbox.InGran(5, 0, 10) and not digbox.InGran(11, 0, 10)


def test_properties_reach_the_qt_property_system(field):
    assert field.setProperty("VGran", 7.5)
    assert field.property("VGran") == 7.5 and field.VGran() == 7.5
    assert field.setProperty("IntOnly", True) and field.IntOnly()


def test_the_field_speaks_the_language_installed(qtbot, field):
    from PyQt6.QtCore import QLocale
    assert digbox.InstallFieldTranslation(QLocale(QLocale.Language.Russian))
    assert not digbox.InstallFieldTranslation(QLocale(QLocale.Language.Japanese))
    digbox.InstallFieldTranslation(QLocale(QLocale.Language.English))


@pytest.mark.parametrize("signal", ["Changed", "valueChanged", "textEdited"])
def test_deleted_later_from_a_slot_of_its_own_signal(qtbot, signal):
    widget = digbox.TDigbox()
    widget.show()
    qtbot.waitExposed(widget)
    widget.setFocus()
    getattr(widget, signal).connect(widget.deleteLater)
    with qtbot.waitSignal(widget.destroyed):
        qtbot.keyClicks(widget, "5")


def test_spin_box_names_and_adaptive_steps(qtbot, field):
    field.setRange(-1.0, 5000.0)
    field.setSingleStep(1.0)
    assert (field.HGran(), field.VGran(), field.Increment()) == (-1.0, 5000.0, 1.0)
    assert (field.minimum(), field.maximum(), field.singleStep()) == (-1.0, 5000.0, 1.0)
    field.setValue(1234.0)
    assert field.value() == 1234.0
    field.setStepType(digbox.TDigbox.StepType.AdaptiveDecimalStepType)
    assert field.stepType() == digbox.TDigbox.StepType.AdaptiveDecimalStepType
    assert field.Step(1) and field.Text() == "1334"


def test_without_keyboard_tracking_the_number_is_told_on_enter(qtbot, field):
    field.setKeyboardTracking(False)
    field.show()
    qtbot.waitExposed(field)
    field.setFocus()
    changed, modified = [], []
    field.valueChanged.connect(changed.append)
    field.valueModified.connect(modified.append)
    qtbot.keyClicks(field, "42")
    assert changed == [] and field.value() == 42.0
    qtbot.keyClick(field, Qt.Key.Key_Return)
    assert changed == [42.0] and modified == [42.0]
    field.setValue(7.0)  # the program's write: told at once, and not as the user's
    assert changed == [42.0, 7.0] and modified == [42.0]


def test_an_optional_number_stays_empty_and_a_bad_one_is_corrected(qtbot, field):
    field.setAllowEmpty(True)
    field.SetText("")
    assert field.Text() == "" and field.currentNumb() is None and field.hasAcceptableNumber()
    field.setRange(1.0, 10.0)
    field.SetGranControl(True)
    field.setCorrectionMode(digbox.TDigbox.CorrectionMode.CorrectToNearestValue)
    field.show()
    qtbot.waitExposed(field)
    field.setFocus()
    qtbot.keyClicks(field, "50")
    qtbot.keyClick(field, Qt.Key.Key_Return)
    assert field.Text() == "10"


def test_shown_precision_rounds_only_what_is_shown(qtbot, field):
    field.SetText("23.976")
    field.setDisplayDecimals(2)
    field.clearFocus()
    assert field.shownText() == "23.98"  # without the focus
    assert field.Text() == "23.976" and field.value() == 23.976


def test_an_expression_is_evaluated_on_enter(qtbot, field):
    field.setAcceptsExpression(True)
    field.show()
    qtbot.waitExposed(field)
    field.setFocus()
    qtbot.keyClicks(field, "(3+4)/2")
    assert field.Text() == "(3+4)/2"  # as typed while the field has the focus
    qtbot.keyClick(field, Qt.Key.Key_Return)
    assert field.Text() == "3.5"


def test_units_stand_beside_the_number(qtbot, field):
    field.setSuffix(" kOhm")
    field.setSiPrefixes(True)
    field.show()
    qtbot.waitExposed(field)
    field.setFocus()
    qtbot.keyClicks(field, "4.7k")
    assert field.Text() == "4.7k" and field.value() == 4700  # the unit is no part of the text
    qtbot.keyClicks(field, "q")
    assert field.Text() == "4.7kq" and field.GranError()  # no prefix: kept, and warned
    assert "unknown unit prefix" in field.accessibleDescription()
    with pytest.raises(digbox.EConvertError):
        field.Numb()


def test_step_buttons_step_the_number(qtbot, field):
    from PyQt6.QtWidgets import QToolButton
    field.SetIncrement(1)
    field.setButtonSymbols(digbox.TDigbox.ButtonSymbols.UpDownArrows)
    field.SetText("5")
    field.show()
    qtbot.waitExposed(field)
    up, down = field.findChildren(QToolButton)
    qtbot.mouseClick(up, Qt.MouseButton.LeftButton)
    assert field.Text() == "6"
    field.setReadOnly(True)
    assert not up.isEnabled() and not down.isEnabled()


def test_help_tells_what_each_name_does():
    # Every public method of the classes carries words beyond its signature.
    bare = []
    for cls in (digbox.TDigbox, digbox.TEdit, digbox.TIniFile, digbox.TINIFile_2, digbox.TCustomIniFile, digbox.ItemDelegate,
                digbox.IniText):
        assert cls.__doc__ and len(cls.__doc__.splitlines()) > 1, cls.__name__
        for name, member in vars(cls).items():
            if name.startswith("_") or not callable(member) or isinstance(member, type):
                continue
            if type(member).__name__ in ("pyqtSignal", "pyqtBoundSignal", "EnumType"):
                continue
            doc = getattr(member, "__doc__", None) or ""
            if len([line for line in doc.splitlines() if line.strip()]) < 2:
                bare.append(f"{cls.__name__}.{name}")
    for function in (digbox.StrToFloat, digbox.FloatToStr, digbox.VarToFloat, digbox.InGran, digbox.registerItemEditors,
                     digbox.iniSettingsFormat):
        assert len(function.__doc__.splitlines()) > 1, function.__name__
    assert not bare, bare
