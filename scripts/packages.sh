#!/usr/bin/env bash
# Installs from Debian's packages whatever the project needs and the machine lacks.
# Every command of the project (./test, ./run, ./fuzz) goes through this one list.
set -euo pipefail

packages=(
    # tool chain
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    # libraries
    qt6-base-dev libfast-float-dev libinih-dev
    # tests and benchmarks
    libgtest-dev libbenchmark-dev locales
)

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
