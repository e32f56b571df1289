#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the examples against Digbox as a user gets it, and runs their tests:
#   example.sh install <package build> <work folder>   cmake --install into a fresh prefix
#   example.sh deb <package build> <work folder>       the .deb files unpacked, nothing installed
# Then, against the same files: programs that link every target a search for Digbox makes, with
# no component named and with Widgets alone; a program built with pkg-config alone; and qmllint
# on a user's QML file that uses DigboxField, a warning failing it.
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

# A table of measurements kept in an INI file, and its Qt Quick twin where Qt Quick's TableView
# has an edit delegate (Qt 6.5 and later).
cmake -S "$source/examples/measurements" -B "$work/measurements" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
cmake --build "$work/measurements"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/measurements" --output-on-failure
qt=$(qtpaths6 --qt-version)
if [ "$(printf '%s\n' 6.5 "$qt" | sort -V | head -1)" = 6.5 ]; then
    cmake -S "$source/examples/quickmeasurements" -B "$work/quickmeasurements" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    cmake --build "$work/quickmeasurements"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/quickmeasurements" --output-on-failure
else
    echo "Qt $qt: TableView has no edit delegate before Qt 6.5; the Qt Quick table of measurements is left out"
fi

# Every target the search makes links, whichever components are named and whichever Qt modules
# are found.
consumer() {
    local name=$1 expected=$2
    shift 2
    cmake -S "$source/tests/package/consumer" -B "$work/consumer-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DEXPECTED_TARGETS="$expected" "$@" \
          > "$work/consumer-$name.log" || { cat "$work/consumer-$name.log"; return 1; }
    cmake --build "$work/consumer-$name" > /dev/null
    (cd "$work/consumer-$name" && QT_QPA_PLATFORM=offscreen ./consumer)
    echo "consumer, $name: passed"
}
consumer "no component named" "Runtime;IniFile;Widgets;Quick"
consumer "Widgets" "Runtime;IniFile;Widgets" -DDIGBOX_COMPONENTS=Widgets
consumer "no component named, no Qt Quick" "Runtime;IniFile;Widgets" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Quick=ON
if [ "$how" = deb ]; then
    # Without libdigboxquick-dev, a search that names Quick fails and says which package it needs.
    rm -rf "$work/widgets-only"
    for deb in "$package"/libdigbox-dev_*.deb "$package"/libdigbox{runtime,inifile,widgets}[0-9]*.deb; do
        dpkg-deb -x "$deb" "$work/widgets-only"
    done
    consumer "only libdigbox-dev, no component named" "Runtime;IniFile;Widgets" \
        -DCMAKE_PREFIX_PATH="$work/widgets-only/usr"
    if cmake -S "$source/tests/package/consumer" -B "$work/consumer-quick-missing" -DDIGBOX_COMPONENTS=Quick \
             -DCMAKE_PREFIX_PATH="$work/widgets-only/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
             > "$work/quick-missing.log" 2>&1 || ! grep -q "libdigboxquick-dev" "$work/quick-missing.log"; then
        cat "$work/quick-missing.log"
        echo "a search for Quick without libdigboxquick-dev did not fail as it should" >&2
        exit 1
    fi
fi

pcdir=$(dirname "$(find "$prefix" -name DigboxWidgets.pc)")
if [ "$how" = deb ]; then
    # The packages' files name /usr, where they install; unpacked elsewhere, they are told the place.
    mkdir -p "$work/pkgconfig"
    for pc in "$pcdir"/*.pc; do
        sed "s|^prefix=/usr\$|prefix=$prefix|" "$pc" > "$work/pkgconfig/${pc##*/}"
    done
    pcdir=$work/pkgconfig
fi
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
for module in DigboxRuntime DigboxIniFile DigboxWidgets DigboxQuick; do
    for flags in "--cflags --libs" "--variable=qmlimportpath"; do
        # shellcheck disable=SC2086
        if pkg-config $flags $module | grep -E -e '/\.\./|//|/\.(/| |$)'; then
            echo "pkg-config gave paths that are not normal for $module" >&2
            exit 1
        fi
    done
done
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

# The tools see the field: qmllint on a user's file, against the module where it was installed.
cat > "$work/Consumer.qml" <<'QML'
import QtQuick
import QtQuick.Controls
import Digbox
ApplicationWindow { DigboxField { granControl: true; vGran: 10; hGran: 1 } }
QML
qmllint=$(qtpaths6 -query QT_HOST_BINS)/qmllint
# Up to Qt 6.4 a warning fails qmllint; later versions are told how many they may let pass. (The help
# is read whole first: grep -q leaving the pipe early would fail the pipe.)
strict=()
[[ $("$qmllint" --help) == *--max-warnings* ]] && strict=(--max-warnings 0)
"$qmllint" "${strict[@]}" -I "$qml" "$work/Consumer.qml"
# ...and a mistake in the use of the field is found there.
sed 's/granControl: true/granControl: "yes"; noSuchProperty: 1/' "$work/Consumer.qml" > "$work/Mistaken.qml"
if "$qmllint" "${strict[@]}" -I "$qml" "$work/Mistaken.qml" > "$work/mistaken.log" 2>&1; then
    echo "qmllint passed a file that misuses DigboxField" >&2
    exit 1
fi
echo "qmllint against the installed module: passed"
