#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test bench as a user gets it: the packages unpacked into a throw-away root (nothing is
# installed on the machine), the bench run from there under the offscreen platform, as a user who
# is not root (nobody, when the suite runs as root) and with a fresh home, saving a configuration
# and loading it back through its menu and dialog. Its folder is not the user's to write, so
# test.ini goes to the user's configuration folder.
#   installed_bench.sh <package build> <work folder>
set -euo pipefail
package=$1 work=$2
source=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work"
cmake -S "$source/tests/package/benchdriver" -B "$work/driver" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$work/driver" > /dev/null

# Everything the other user reads or writes lies in a folder of its own under /tmp, which any user
# can reach.
sandbox=$(mktemp -d /tmp/digbox-installed-XXXXXX)
trap 'chmod -R u+w "$sandbox" 2>/dev/null; rm -rf "$sandbox"' EXIT
chmod 755 "$sandbox"
for deb in "$package"/*.deb; do
    dpkg-deb -x "$deb" "$sandbox/root"
done
# The desktop entry as the package installs it, as the desktop's checker reads it.
desktop-file-validate "$sandbox/root/usr/share/applications/org.example.digbox.testbench.desktop"
mkdir -p "$sandbox/plugins/generic" "$sandbox/home"
cp "$work/driver/libdigboxbenchdriver.so" "$sandbox/plugins/generic/"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$sandbox/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
test ! -w "$sandbox/root/usr/bin" || chmod a-w "$sandbox/root/usr/bin"

env -i PATH=/usr/bin:/bin HOME="$sandbox/home" QT_QPA_PLATFORM=offscreen \
    LD_LIBRARY_PATH="$sandbox/root/usr/lib/x86_64-linux-gnu" \
    QT_PLUGIN_PATH="$sandbox/plugins" QT_QPA_GENERIC_PLUGINS=digboxbenchdriver \
    "${as_user[@]}" "$sandbox/root/usr/bin/Test_Digbox"
test ! -e "$sandbox/root/usr/bin/test.ini" || { echo "test.ini was written beside the installed bench" >&2; exit 1; }
