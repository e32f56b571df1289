# SPDX-License-Identifier: MIT
# PyQt6's form loader (loadUi and pyuic6) and Digbox's field: a form made in Qt Designer names the
# field Digbox::TDigbox, which the loader looks up as Digbox.TDigbox and finds as TDigbox in the
# module digbox.

pluginType = MODULE


def moduleInformation():
    return "digbox", ("Digbox.TDigbox", )
