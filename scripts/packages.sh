#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs from Debian's packages whatever the project needs and the machine lacks. The whole list
# is here; every command of the project calls this script, naming the groups it needs beyond the
# base one: scripts/packages.sh [run] [screenshot] [windows] [debian13].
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
    cmake ninja-build g++ clang "$clang_runtime" pkg-config
    # the symbolizer that names the functions in reports of clang's sanitizers (and matches suppressions)
    llvm
    # libraries, and what the Designer plugin is built with
    qt6-base-dev libfast-float-dev libinih-dev qt6-tools-dev extra-cmake-modules
    # the field in Qt Quick: the QML tools (qmllint among them), the modules it imports, its tests
    qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-window qml6-module-qttest qml6-module-qtqml-workerscript
    # the languages: Qt's own translations, and the tools that build ours
    qt6-translations-l10n qt6-l10n-tools
    # the API reference, the manual page and the Debian packages, checked by lintian
    doxygen scdoc dpkg-dev lintian
    # the binary interface: its recorded baseline and the comparison of each build with it
    abigail-tools xz-utils
    # the checkers of the desktop entry and of the software-centre description
    desktop-file-utils appstream
    # the check over the real accessibility bridge: a private display and session bus, the AT-SPI
    # bus and registry, and a reader that speaks D-Bus as screen readers do; Qt's X11 plugin needs
    # the cursor library from Qt 6.5 on
    xvfb xauth dbus-daemon at-spi2-core python3-dbus libxcb-cursor0
    # the windows' font: metric-compatible with the classic Windows sans, with Cyrillic
    fonts-liberation fontconfig
    # tests and benchmarks
    libgtest-dev libbenchmark-dev locales
)
for group in "$@"; do
    case "$group" in
        run) packages+=(xdg-utils) ;;           # the desktop's opener, for the help file
        # the layers below Qt built for Windows and tested under Wine, GoogleTest built from its sources
        windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest) ;;
        # the Debian 13 root that the suite runs in again, made as root or in a user namespace
        debian13) packages+=(mmdebstrap uidmap) ;;
        screenshot) packages+=(x11-utils imagemagick xdotool designer-qt6) ;;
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
