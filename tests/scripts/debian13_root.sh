#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A folder bound into a Debian 13 root from outside survives the root's removal: the removal is
# refused, with the reason, while anything is mounted below the root, and removes the root once
# nothing is. Needs root, to bind the folder.
#   debian13_root.sh <project source folder>
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: binding a folder needs root, and this runs as uid $(id -u)"
    exit 77
fi
cd "$1"
. scripts/debian13-root.sh
inside() { "$@"; } # as root, the root's own root user is this one

# A root in a plain folder, and in one whose name mountinfo writes escaped.
for template in /tmp/digbox-root.XXXXXX "/tmp/digbox root\\with escapes.XXXXXX"; do
    work=$(mktemp -d "$template")
    trap 'umount "$work/root/inner" 2>/dev/null || true; rm -rf "$work"' EXIT
    mkdir -p "$work/outside" "$work/root/inner" "$work/root/etc"
    echo kept > "$work/outside/file"
    touch "$work/root/etc/os-release"
    if ! mount --bind "$work/outside" "$work/root/inner"; then
        echo "skipped: this machine binds no folder"
        exit 77
    fi

    if remove_root "$work/root" 2> "$work/said"; then
        echo "FAIL: $work/root, with a folder mounted below it, was removed"
        exit 1
    fi
    grep -q "something is still mounted below it" "$work/said" || { echo "FAIL: no reason given"; cat "$work/said"; exit 1; }
    [ "$(cat "$work/outside/file")" = kept ] || { echo "FAIL: the bound folder lost its file"; exit 1; }
    [ -e "$work/root/etc/os-release" ] || { echo "FAIL: the refused removal removed something"; exit 1; }

    umount "$work/root/inner"
    remove_root "$work/root"
    [ ! -e "$work/root" ] || { echo "FAIL: $work/root is still there"; exit 1; }
    [ "$(cat "$work/outside/file")" = kept ] || { echo "FAIL: the outside folder lost its file"; exit 1; }
    rm -rf "$work"
    echo "$template: the bound folder survived; the root went once nothing was mounted below it"
done
