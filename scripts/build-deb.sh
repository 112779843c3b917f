#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own, with dpkg-buildflags'
# flags and every hardening feature on, in build-deb/ (or DIR); prints the .deb's path.
#   build-deb.sh [--arch arm64] [DIR]
# --arch arm64 cross-builds for arm64 (in build-deb-arm64/ unless DIR) against the
# arm64 root of scripts/arm64-root.sh, whose dpkg-shlibdeps computes the Depends.
set -euo pipefail
arch=$(dpkg --print-architecture)
if [ "${1:-}" = --arch ]; then
  arch=$2
  shift 2
fi
native=$(dpkg --print-architecture)
suffix=""
[ "$arch" = "$native" ] || suffix=-$arch
dir=$(realpath -m "${1:-$(dirname "$0")/../build-deb$suffix}")
cd "$(dirname "$0")/.."
# As dpkg-buildpackage does: the .deb's own members (control.tar, data.tar) take
# their modes from it.
umask 022
cross=()
if [ "$arch" != "$native" ]; then
  [ "$arch" = arm64 ] || { echo "build-deb.sh: cross-builds are for arm64 only, not $arch" >&2; exit 2; }
  root=$(scripts/arm64-root.sh | tail -n 1)
  # dpkg-buildflags gives the target's flags (arm64's branch protection among them).
  export CC=aarch64-linux-gnu-gcc CXX=aarch64-linux-gnu-g++
  eval "$(dpkg-architecture -a"$arch" -s)"
  # Configured afresh: a root made again may lie elsewhere, and the cache would keep the old one's paths.
  cross=(--fresh -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake" -DCMAKE_SYSROOT="$root")
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DFILL_TESTS=OFF -DFILL_BENCH=OFF "${cross[@]}" >/dev/null
cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
if [ ${#cross[@]} -gt 0 ]; then
  # The host's dpkg-shlibdeps knows nothing of arm64 libraries: the root's reads
  # the programs, installed into a copy of the root, as CPack has the host's do.
  copy=$(mktemp -d)
  trap 'rmdir "$copy"' EXIT
  depends=$(scripts/arm64-root.sh with "$copy" -- sh -ec '
    cmake --install "$1" --prefix "$2/tmp/stage/debian/fillprograms/usr" >/dev/null
    mkdir "$2/tmp/stage/debian/fillprograms/DEBIAN"
    touch "$2/tmp/stage/debian/control"
    chroot "$2" sh -ec "cd /tmp/stage && dpkg-shlibdeps -O debian/fillprograms/usr/bin/*"' shlibs "$dir" "$copy" |
    sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { echo "build-deb.sh: dpkg-shlibdeps in the arm64 root gave no Depends" >&2; exit 1; }
  cmake -S . -B "$dir" -DFILL_DEB_DEPENDS="$depends" >/dev/null
fi
rm -f "$dir"/*.deb
cmake --build "$dir" --target package >&2
ls "$dir"/*.deb
