# SPDX-License-Identifier: MIT
# The module under test is the one on PYTHONPATH: the build's, or the one unpacked from the package.
# DIGBOX_UIC_PLUGINS names the folder of the forms' loader plugin that goes with it.
import os

import pytest
from PyQt6 import uic

plugins = os.environ.get("DIGBOX_UIC_PLUGINS")
if plugins:
    uic.widgetPluginPath.append(plugins)

import digbox  # noqa: E402


@pytest.fixture
def field(qtbot):
    """A shown field with the point as its separator, whatever the machine's locale."""
    widget = digbox.TDigbox()
    qtbot.addWidget(widget)
    widget.show()
    qtbot.waitExposed(widget)
    widget.setFocus()
    return widget


@pytest.fixture(autouse=True)
def point_separator():
    previous = digbox.DecimalSeparator()
    digbox.SetDecimalSeparator(".")
    yield
    digbox.SetDecimalSeparator(previous)
