#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own, with dpkg-buildflags'
# flags and every hardening feature on, in build-deb/; prints the .deb's path.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=None -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
cmake --build build-deb --parallel "$(nproc)" >&2
rm -f build-deb/*.deb
cmake --build build-deb --target package >&2
ls "$PWD"/build-deb/*.deb
