# SPDX-License-Identifier: MIT
# Sourced by the checks that need a real X display. on_private_display <command…> runs the command
# under a private Xvfb:
# - on a display number free both as a lock file and as an abstract socket: a root entered with
#   chroot has a /tmp of its own but shares the host's abstract sockets, where another server
#   may already answer to the number that xvfb-run -a would take;
# - with -noreset, so that the server does not reset each time its last client leaves while the
#   next one connects;
# - with the server's log kept in DIGBOX_XVFB_LOG, for show_display_log.
on_private_display() {
    local number=99
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] ||
          grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix 2>/dev/null; do
        number=$((number + 1))
    done
    export DIGBOX_XVFB_LOG
    DIGBOX_XVFB_LOG=$(mktemp "${TMPDIR:-/tmp}/digbox-xvfb.XXXXXX")
    local status=0
    xvfb-run -n "$number" -e "$DIGBOX_XVFB_LOG" -s "-screen 0 1280x1024x24 -noreset" "$@" || status=$?
    rm -f "$DIGBOX_XVFB_LOG"
    return "$status"
}

# What the display server said, after a client could not use it.
show_display_log() {
    echo "the private display $DISPLAY did not serve the check; its server said:" >&2
    cat "${DIGBOX_XVFB_LOG:-/dev/null}" >&2
}
