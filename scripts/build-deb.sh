#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own, with dpkg-buildflags'
# flags and every hardening feature on, in build-deb/ (or DIR); prints the .deb's path.
#   build-deb.sh [DIR]
set -euo pipefail
dir=$(realpath -m "${1:-$(dirname "$0")/../build-deb}")
cd "$(dirname "$0")/.."
# As dpkg-buildpackage does: the .deb's own members (control.tar, data.tar) take
# their modes from it.
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >&2
rm -f "$dir"/*.deb
cmake --build "$dir" --target package >&2
ls "$dir"/*.deb
