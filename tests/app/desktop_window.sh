#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bench's window as an X11 desktop sees it, on a private display: its class matches the desktop
# entry's StartupWMClass, it names the entry where Qt tells that (from Qt 6.5 on), and it carries
# its icon, so that a dock or a task bar shows it under the entry's name and icon.
#   desktop_window.sh <Test_Digbox program> <desktop entry>
set -euo pipefail
program=${1:?the program} entry=${2:?the desktop entry}
. "$(dirname "$0")/../private_display.sh"
if [ -z "${DISPLAY:-}" ]; then
    on_private_display "$0" "$@"
    exit
fi
home=$(mktemp -d)
trap 'kill "$bench" 2>/dev/null || true; rm -rf "$home"' EXIT
env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANGUAGE=en \
    QT_QPA_PLATFORM=xcb "$program" &
bench=$!
window=
for _ in $(seq 100); do
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Digbox component test".*/\1/p' | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the bench's window did not appear" >&2; show_display_log; exit 1; }

class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "window class: $class; the entry's StartupWMClass: $wanted"
[ -n "$class" ] && [ "$class" = "$wanted" ]

named=$(xprop -id "$window" _KDE_NET_WM_DESKTOP_FILE | sed -n 's/.*= "\(.*\)"$/\1/p')
if [ -n "$named" ]; then
    echo "desktop entry named by the window: $named"
    [ "$named" = "$(basename "$entry" .desktop)" ]
fi

# The icon, which xprop draws size by size: a 16 by 16 one among them.
sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
echo "icon sizes: $sizes"
[[ $sizes == *"Icon (16 x 16)"* ]]
