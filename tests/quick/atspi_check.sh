#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Both fields as a screen reader hears them over the real AT-SPI bridge: a private X display and a
# private session bus, on which the accessibility bus starts when Qt asks for it. Each field must
# be heard with its number, its bounds and its step, alike.
#   atspi_check.sh <atspi_fields program> <atspi_read.py>
set -euo pipefail
fields=${1:?the program} reader=${2:?the reader}
. "$(dirname "$0")/../private_display.sh"
if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    on_private_display dbus-run-session -- "$0" "$@"
    exit
fi
xdpyinfo > /dev/null || { show_display_log; exit 1; }
# The bridge of the X11 platform, always on, as when a screen reader runs.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$fields" &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT
heard=$("$reader" 2) || true
echo "$heard"
kill -0 $program 2>/dev/null || { show_display_log; exit 1; }
expected="quick field: spin button (spin box), value 2.5, from -1 to 4, step 0.5
widget field: spin button (spin box), value 2.5, from -1 to 4, step 0.5"
if [ "$heard" != "$expected" ]; then
    echo "expected:" >&2
    echo "$expected" >&2
    exit 1
fi
