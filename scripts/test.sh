#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the release
# configuration, once under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build
scripts/build.sh build-sanitize -DFILL_SANITIZE=ON -DFILL_BENCH=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE blackbox) || status=1
(cd build && ctest --output-on-failure -j "$jobs") || status=1

# Windows: the six executables cross-built with mingw-w64, then black box under
# Wine in Xvfb (a fresh prefix per run; about five minutes).
scripts/build-windows.sh
/usr/bin/python3 tests/wine/test_programs.py || status=1
exit $status
