#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Reads, over the AT-SPI bus as a screen reader does, every object of the running applications that
# offers a value, and prints its name, role, value, bounds and step, one line each, sorted.
import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"


def bus_address():
    session = dbus.SessionBus()
    launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
    return str(launcher.GetAddress(dbus_interface="org.a11y.Bus"))


# AT-SPI's numbers of the roles a number field may be heard as (atspi-constants.h).
ROLES = {52: "spin button", 61: "text", 79: "entry"}


def walk(bus, name, path, found, depth=0):
    node = bus.get_object(name, path)
    if "org.a11y.atspi.Value" in node.GetInterfaces(dbus_interface=ACCESSIBLE):
        get = lambda p: node.Get("org.a11y.atspi.Value", p, dbus_interface="org.freedesktop.DBus.Properties")
        label = node.Get(ACCESSIBLE, "Name", dbus_interface="org.freedesktop.DBus.Properties")
        # The role as AT-SPI numbers it (a screen reader's choice of words follows the number), and
        # as the program names it.
        role = int(node.GetRole(dbus_interface=ACCESSIBLE))
        found.append("%s: %s (%s), value %g, from %g to %g, step %g" % (
            label, ROLES.get(role, "role %d" % role), node.GetRoleName(dbus_interface=ACCESSIBLE),
            get("CurrentValue"), get("MinimumValue"), get("MaximumValue"), get("MinimumIncrement")))
    if depth < 12:
        for child_name, child_path in node.GetChildren(dbus_interface=ACCESSIBLE):
            walk(bus, str(child_name), str(child_path), found, depth + 1)


def main():
    expected = int(sys.argv[1])
    bus = dbus.bus.BusConnection(bus_address())
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    found = []
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        found = []
        for name, path in registry.GetChildren(dbus_interface=ACCESSIBLE):
            walk(bus, str(name), str(path), found)
        if len(found) >= expected:
            break
        time.sleep(0.5)
    print("\n".join(sorted(found)))
    return 0 if len(found) >= expected else 1


sys.exit(main())
