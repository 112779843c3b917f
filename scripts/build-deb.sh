#!/usr/bin/env bash
# Builds the Debian package the way Debian builds its own, with dpkg-buildflags'
# flags and every hardening feature on, in build-deb/ (or DIR); prints the .deb's path.
# Beside it, its .buildinfo (scripts/build-record.sh): what built it.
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
# As dpkg-buildpackage does: the time of the changelog's newest entry.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -lpackaging/linux/changelog -STimestamp)}
# What the build runs and links, for its record.
build_depends="cmake, ninja-build, pkg-config, qt6-base-dev, qt6-base-dev-tools, libgl-dev, imagemagick, dpkg-dev, file"
cross=()
if [ "$arch" != "$native" ]; then
  [ "$arch" = arm64 ] || { echo "build-deb.sh: cross-builds are for arm64 only, not $arch" >&2; exit 2; }
  root=$(scripts/arm64-root.sh | tail -n 1)
  # dpkg-buildflags gives the target's flags (arm64's branch protection among them).
  export CC=aarch64-linux-gnu-gcc CXX=aarch64-linux-gnu-g++
  eval "$(dpkg-architecture -a"$arch" -s)"
  # Configured afresh: a root made again may lie elsewhere, and the cache would keep the old one's paths.
  cross=(--fresh -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake" -DCMAKE_SYSROOT="$root")
  # The host's compiler, Qt tools and emulator; the root's libraries and its dpkg-shlibdeps.
  build_depends="cmake, ninja-build, pkg-config, g++-aarch64-linux-gnu, qt6-base-dev-tools, imagemagick, dpkg-dev, file, qemu-user-static, mmdebstrap"
  export FILL_RECORD_ROOT="$root $arch qt6-base-dev, libc6-dev, dpkg-dev"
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
rm -f "$dir"/*.deb "$dir"/*.buildinfo
cmake --build "$dir" --target package >&2
deb=$(ls "$dir"/*.deb)
# Without the flags: they are dpkg-buildflags' for the hardening asked for above,
# which the record's dpkg-dev gives; written out, they would name this folder.
(mapfile -t flags < <(dpkg-buildflags --list)
 unset "${flags[@]}"
 scripts/build-record.sh "${deb%.deb}.buildinfo" "$build_depends" "$deb")
echo "$deb"
