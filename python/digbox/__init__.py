# SPDX-License-Identifier: MIT
"""The Digbox numeric input fields for PyQt6 programs.

TDigbox is a PyQt6 widget like any other: a line edit that lets through only keystrokes that can
form a number and can watch the number against a lower and an upper bound. DigboxField is its
Qt Quick twin: call add_qml_import_path(engine) and "import Digbox" in QML. The number rules
(StrToFloat, FloatToStr...) and the INI layer (TIniFile, TINIFile_2) come with it, as do
ItemDelegate (the field in item views) and iniSettingsFormat() (QSettings through the INI layer); an INI call
lets other Python threads run while it waits for a lock or writes. Every error of the libraries is
raised as a subclass of DigboxError with the library's class name and message.

The classes are also reachable as Digbox.TDigbox and so on, the C++ names, which is how forms made
in Qt Designer name them.
"""

import os as _os

# The bindings build on PyQt6's classes, which are loaded first.
from PyQt6 import QtCore as _QtCore, QtGui as _QtGui, QtWidgets as _QtWidgets  # noqa: F401

from . import _paths
from ._digbox import (  # noqa: F401
    Digbox,
    DigboxError,
    EConvertError,
    EOverflow,
    ERangeError,
    EInvalidOp,
    EVariantOverflowError,
    EIniFileException,
)

TEdit = Digbox.TEdit
TDigbox = Digbox.TDigbox
TCustomIniFile = Digbox.TCustomIniFile
TIniFile = Digbox.TIniFile
TINIFile_2 = Digbox.TINIFile_2
ItemDelegate = Digbox.ItemDelegate
IniText = Digbox.IniText

DecimalSeparator = Digbox.DecimalSeparator
SetDecimalSeparator = Digbox.SetDecimalSeparator
StrToFloat = Digbox.StrToFloat
StrToInt = Digbox.StrToInt
FloatToStr = Digbox.FloatToStr
IntToStr = Digbox.IntToStr
BoolToStr = Digbox.BoolToStr
Round = Digbox.Round
RoundToInt32 = Digbox.RoundToInt32
VarToInt = Digbox.VarToInt
VarToFloat = Digbox.VarToFloat
InGran = Digbox.InGran
InstallFieldTranslation = Digbox.InstallFieldTranslation
registerItemEditors = Digbox.registerItemEditors
iniSettingsFormat = Digbox.iniSettingsFormat

__version__ = "0.3.0"

# A form's loader (PyQt6.uic, through the plugin installed with this package) asks this module for
# the field by the name the form gives it, Digbox.TDigbox, before it takes the last part.
globals()["Digbox.TDigbox"] = TDigbox


def qml_import_path():
    """The folder that holds the QML module Digbox (DigboxField), as installed with this package."""
    return _os.path.normpath(_os.path.join(_os.path.dirname(__file__), _paths.QML_FROM_PACKAGE))


def add_qml_import_path(engine):
    """Lets a QQmlEngine (a QQmlApplicationEngine, a QQuickView's engine) find "import Digbox"."""
    engine.addImportPath(qml_import_path())
