#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python module's tests (python/tests, pytest with pytest-qt), on Debian's Python:
#   python.sh build <package build> <work folder>   the module as the release build made it
#   python.sh deb <package build> <work folder>     the .deb files unpacked, nothing installed
set -euo pipefail
how=$1 package=$(cd "$2" && pwd) work=$3
source=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work"
case "$how" in
    build)
        export PYTHONPATH=$package/python DIGBOX_UIC_PLUGINS=$package/python/uic
        ;;
    deb)
        for deb in "$package"/python3-digbox_*.deb "$package"/libdigbox{runtime,inifile,widgets,quick}[0-9]*.deb; do
            dpkg-deb -x "$deb" "$work/root"
        done
        site=$work/root/usr/lib/python3/dist-packages
        # The package's files where Debian's Python and PyQt6 look for them.
        test -f "$site/digbox/__init__.py"
        test -f "$site/PyQt6/uic/widget-plugins/digbox.py"
        ls "$site"/digbox/_digbox*.so > /dev/null
        ! find "$work/root" -name __pycache__ | grep . || { echo "the package ships compiled Python" >&2; exit 1; }
        export PYTHONPATH=$site DIGBOX_UIC_PLUGINS=$site/PyQt6/uic/widget-plugins
        export LD_LIBRARY_PATH=$work/root/usr/lib/x86_64-linux-gnu
        ;;
    *) echo "unknown way: $how" >&2; exit 2 ;;
esac
cd "$work"
QT_QPA_PLATFORM=offscreen PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 -m pytest -q -p no:cacheprovider "$source/python/tests"
