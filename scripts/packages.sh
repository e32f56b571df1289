#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs from Debian's packages whatever the project needs and the machine lacks. The whole list
# is here. The base group builds the libraries, the bench and the packages with their reference;
# each command of the project calls this script, naming the groups it needs beyond that:
# scripts/packages.sh [test] [clang] [run] [screenshot] [windows] [debian13].
set -euo pipefail

# The names that differ between the supported releases.
release=unknown
[ -r /etc/os-release ] && release=$(. /etc/os-release && echo "${ID:-}-${VERSION_ID:-}")
case "$release" in
    debian-12) clang_runtime=libclang-rt-14-dev ;;
    debian-13) clang_runtime=libclang-rt-19-dev ;;
    *)
        name=$( (. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}") || true)
        echo "scripts/packages.sh: ${name:-this system} is not supported; the supported releases are" \
             "Debian 12 (bookworm) and Debian 13 (trixie)" >&2
        exit 2 ;;
esac

packages=(
    # tool chain
    cmake ninja-build g++ pkg-config
    # libraries, and what the Designer plugin is built with
    qt6-base-dev libfast-float-dev libinih-dev qt6-tools-dev extra-cmake-modules
    # the field in Qt Quick: the QML tools and the modules it imports
    qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qtqml-workerscript
    # the tools that build our translations
    qt6-l10n-tools
    # the API reference (HTML and Qt help file), the manual page and the Debian packages
    doxygen qt6-documentation-tools scdoc dpkg-dev
    # the Python module: SIP with PyQt-builder, against Debian's Python and PyQt6
    python3-dev python3-pyqt6 python3-pyqt6.sip pyqt6-dev sip-tools python3-pyqtbuild
)
# What the windows look like as drawn: the font metric-compatible with the classic Windows sans,
# with Cyrillic, and Qt's own translations.
run=(fonts-liberation fontconfig qt6-translations-l10n)
for group in "$@"; do
    case "$group" in
        # the tests, the benchmarks and the checks of the suite
        test) packages+=(
            "${run[@]}" qml6-module-qttest libgtest-dev libbenchmark-dev locales
            # the Python module's tests: pytest with its Qt fixtures, PyQt6's form loader and QML
            python3-pytest python3-pytestqt pyqt6-dev-tools python3-pyqt6.qtqml
            # the symbolizer that names the functions in reports of the sanitizers (and matches suppressions)
            llvm
            # the packages' checker; the binary interface: its recorded baseline and each build's comparison
            lintian abigail-tools xz-utils
            # the checkers of the desktop entry and of the software-centre description
            desktop-file-utils appstream
            # the checks on a real display and over the real accessibility bridge: a private display
            # and session bus, the AT-SPI bus and registry, a reader that speaks D-Bus as screen
            # readers do, and what tells a window's properties; Qt's X11 plugin needs the cursor
            # library from Qt 6.5 on
            xvfb xauth dbus-daemon at-spi2-core python3-dbus x11-utils libxcb-cursor0) ;;
        # clang with its sanitizers and libFuzzer: the portable stage, the fuzzing runs, Debian 13
        clang) packages+=(clang "$clang_runtime") ;;
        run) packages+=("${run[@]}") ;;
        # the layers below Qt built for Windows and tested under Wine, GoogleTest built from its sources
        windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
        # the Debian 13 root that the suite runs in again, made as root or in a user namespace
        debian13) packages+=(mmdebstrap uidmap acl) ;;
        screenshot) packages+=(xvfb xauth x11-utils imagemagick xdotool designer-qt6) ;;
        *) echo "unknown package group: $group" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
