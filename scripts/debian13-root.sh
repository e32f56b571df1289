# SPDX-License-Identifier: MIT
# What scripts/debian13 does with the roots it makes, for it and its test to source.

# The root's files belong to its own root user; in unshare mode only a command run in its user
# namespace may change them.
inside() { mmdebstrap --unshare-helper "$@"; }

# Removes a root: its files belong to that root user, the folder that holds it to us, so the root
# user empties it and we take the empty folder away. Nothing mounted below the root is ever
# reached: a root that still has a mount below it (a run cut short that left its /dev, or a folder
# bound into it by hand) is refused with the reason, and find stays on the root's own file system.
remove_root() {
    [ -e "$1" ] || return 0
    local path mounts
    path=$(realpath "$1")
    # mountinfo writes a blank, a tab, a line end and a backslash in a mount point as \ooo.
    mounts=$(BELOW="$path/" awk '
        function decoded(s,   out, i) {
            out = ""
            for (i = 1; i <= length(s); i++) {
                if (substr(s, i, 1) == "\\" && substr(s, i + 1, 3) ~ /^[0-7][0-7][0-7]$/) {
                    out = out sprintf("%c", substr(s, i + 1, 1) * 64 + substr(s, i + 2, 1) * 8 + substr(s, i + 3, 1))
                    i += 3
                } else {
                    out = out substr(s, i, 1)
                }
            }
            return out
        }
        index(decoded($5) "/", ENVIRON["BELOW"]) == 1 { print decoded($5) }' /proc/self/mountinfo)
    if [ -n "$mounts" ]; then
        echo "scripts/debian13: will not remove $path: something is still mounted below it:" \
             "$mounts (unmount it first: umount -R <mount point>)" >&2
        return 1
    fi
    inside find "$path" -xdev -mindepth 1 -delete && rmdir "$path"
}
