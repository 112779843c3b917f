#!/usr/bin/env bash
# The plain cross-build: with only a toolchain file given, CMake's own
# defaults (generator, build type) and the project's, each toolchain gives the
# three programs as Windows executables of its architecture.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
status=0
for arch in i686 x86_64; do
  b="$work/$arch"
  if ! (cmake -S "$root" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" &&
        cmake --build "$b") >"$work/$arch.log" 2>&1; then
    tail -n 30 "$work/$arch.log"; echo "plain cross-build $arch: FAILED"; status=1; continue
  fi
  format=$([ "$arch" = i686 ] && echo pei-i386 || echo pei-x86-64)
  for program in symbolfill letterfill randomfill; do
    exe="$b/$program/$program.exe"
    if [ ! -f "$exe" ] || ! objdump -f "$exe" | grep -q "file format $format"; then
      echo "plain cross-build $arch: $program/$program.exe missing or not $format"; status=1
    fi
  done
  [ "$status" = 0 ] && echo "plain cross-build $arch: the three .exe ($format)"
done
exit $status
