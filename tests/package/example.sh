#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the example against Digbox as a user gets it, and runs its test:
#   example.sh install <package build> <work folder>   cmake --install into a fresh prefix
#   example.sh deb <package build> <work folder>       the .deb files unpacked, nothing installed
# Then a program built with pkg-config alone, against the same files.
set -euo pipefail
how=$1 package=$2 work=$3
source=$(cd "$(dirname "$0")/../.." && pwd)

rm -rf "$work"
mkdir -p "$work"
case "$how" in
    install)
        cmake --install "$package" --prefix "$work/root/usr" > /dev/null
        ;;
    deb)
        for deb in "$package"/libdigbox*.deb; do
            dpkg-deb -x "$deb" "$work/root"
        done
        ;;
    *) echo "unknown way: $how" >&2; exit 2 ;;
esac
prefix="$work/root/usr"
echo "Installed files:"
(cd "$work/root" && find . -type f -o -type l | sort)

cmake -S "$source/examples/orderform" -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
cmake --build "$work/example"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/example" --output-on-failure

# The same form in Qt Quick, with the QML module from the same files.
cmake -S "$source/examples/quickorder" -B "$work/quickorder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
cmake --build "$work/quickorder"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/quickorder" --output-on-failure

pcdir=$(dirname "$(find "$prefix" -name DigboxWidgets.pc)")
# A small consumer: C++17, strict warnings on our headers (Qt's are system headers to it).
cat > "$work/field.cpp" <<'CPP'
#include <Digbox/component/Digbox.h>
#include <Digbox/runtime/version.h>

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Digbox::TDigbox field;
    field.SetIntOnly(true);
    double seen = 0;
    QObject::connect(&field, &Digbox::TDigbox::valueChanged, [&seen](double value) { seen = value; });
    field.SetText("42");
    return Digbox::VarToInt(field.Numb()) == 42 && seen > 41.5 && DIGBOX_VERSION_MINOR == 3 ? 0 : 1;
}
CPP
export PKG_CONFIG_PATH="$pcdir"
libdir=$(pkg-config --variable=libdir DigboxWidgets)
qt=" $(pkg-config --cflags Qt6Widgets) "
cflags=()
for flag in $(pkg-config --cflags DigboxWidgets); do
    if [[ $flag == -I* && $qt == *" $flag "* ]]; then
        cflags+=(-isystem "${flag#-I}")
    else
        cflags+=("$flag")
    fi
done
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Wconversion -Werror -fPIC "${cflags[@]}" "$work/field.cpp" -o "$work/field" \
    $(pkg-config --libs DigboxWidgets) -Wl,-rpath,"$libdir"
QT_QPA_PLATFORM=offscreen "$work/field"
# pkg-config names the folder of the QML module, and the module is there.
qml=$(pkg-config --variable=qmlimportpath DigboxQuick)
test -f "$qml/Digbox/qmldir"
pkg-config --exists --print-errors DigboxQuick
echo "pkg-config build: passed"
