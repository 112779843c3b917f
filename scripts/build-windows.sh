#!/usr/bin/env bash
# Cross-builds the programs for Windows with mingw-w64, 32- and 64-bit:
# build-win32-i686/<program>/<program>.exe and build-win32-x86_64/<program>/<program>.exe.
# The toolchain file alone picks the Win32 backend and leaves the Qt-only parts out.
set -euo pipefail
cd "$(dirname "$0")/.."
WITH_WINDOWS=1 scripts/install-deps.sh
for arch in i686 x86_64; do
  scripts/build.sh "build-win32-$arch" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel
done
