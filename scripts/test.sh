#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the release
# configuration, once under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# run.sh's build first, as a user who ran a program before the tests has it: the
# tests' configuration over it builds every test, and nothing is left to build.
scripts/run.sh --build-only
scripts/build.sh build -DFILL_TESTS=ON -DFILL_BENCH=ON
if ! grep -qx 'FILL_TESTS:BOOL=ON' build/CMakeCache.txt || [ -n "$(ninja -C build -n | grep -v '^ninja: ')" ]; then
  echo "build/: the tests are not configured, or not all built"; exit 1
fi
scripts/build.sh build-sanitize -DFILL_SANITIZE=ON -DFILL_TESTS=ON

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd build-sanitize && ctest --no-tests=error --output-on-failure -j "$jobs" -LE 'blackbox|wine') || status=1
(cd build && ctest --no-tests=error --output-on-failure -j "$jobs" -LE wine) || status=1

# The Debian package, built as Debian builds its own: lintian, its contents, then
# (as root) installed with apt, started from the menu under Xvfb, removed and purged.
deb=$(scripts/build-deb.sh)
dbus-run-session -- /usr/bin/python3 tests/package/test_package.py "$deb" || status=1
# Built twice, elsewhere, in other time zones and umasks: the same bytes.
tests/package/test_reproducible.sh deb || status=1

# arm64: the package cross-built against an arm64 Debian root that
# scripts/arm64-root.sh makes and caches (about 4 minutes the first time),
# built twice to the same bytes; the in-process suite of an arm64 cross-build
# under qemu; the package installed by apt into a fresh copy of the root, its
# programs started there under emulation, drawing into Xvfb.
arm64_deb=$(scripts/build-deb.sh --arch arm64)
tests/package/test_reproducible.sh deb arm64 || status=1
arm64_root=$(scripts/arm64-root.sh | tail -n 1)
# Configured afresh, as build-deb.sh does: the root may have been made again elsewhere.
scripts/build.sh build-arm64 --fresh -DFILL_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake" -DCMAKE_SYSROOT="$arm64_root"
ctest --test-dir build-arm64 --no-tests=error --output-on-failure -j "$jobs" -LE 'blackbox|wine' || status=1
arm64_copy=$(mktemp -d)
scripts/arm64-root.sh with "$arm64_copy" -- dbus-run-session -- /usr/bin/python3 tests/package/test_package.py \
  "$arm64_deb" "$arm64_copy" || status=1
rmdir "$arm64_copy"

# The text-file line reader's fuzz target (libFuzzer, so clang, in a build of its
# own): a short run against its model. fuzz/CMakeLists.txt gives a longer one.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILL_FUZZ=ON \
  -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
cmake --build build-fuzz  # every target: the programs link the instrumented layer too
mkdir -p build-fuzz/corpus
if ! build-fuzz/fuzz/line_reader_fuzz -max_total_time=25 -artifact_prefix=build-fuzz/ \
     build-fuzz/corpus fuzz/seeds >build-fuzz/fuzz.log 2>&1; then
  tail -n 40 build-fuzz/fuzz.log; status=1
else
  echo "line_reader_fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build-fuzz/fuzz.log)"
fi

# The list's text model alone (list_text_fuzz), against a plain reference.
mkdir -p build-fuzz/list-text-corpus
if ! build-fuzz/fuzz/list_text_fuzz -max_len=256 -max_total_time=25 -artifact_prefix=build-fuzz/ \
     build-fuzz/list-text-corpus >build-fuzz/list_text_fuzz.log 2>&1; then
  tail -n 40 build-fuzz/list_text_fuzz.log; status=1
else
  echo "list_text_fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build-fuzz/list_text_fuzz.log)"
fi

# The way from the file to the list (list_fuzz, in the same build): arbitrary
# bytes as letterfill's file, and what the list gives back.
mkdir -p build-fuzz/list-corpus
if ! build-fuzz/fuzz/list_fuzz -detect_leaks=0 -max_len=20000 -max_total_time=25 -artifact_prefix=build-fuzz/ \
     build-fuzz/list-corpus fuzz/list_seeds >build-fuzz/list_fuzz.log 2>&1; then
  tail -n 40 build-fuzz/list_fuzz.log; status=1
else
  echo "list_fuzz: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build-fuzz/list_fuzz.log)"
fi

# The web build (emscripten), then the browser suites in Debian's Chromium and
# Firefox ESR, each against the site served on 127.0.0.1 (about a minute).
if site=$(scripts/build-web.sh | tail -n 1); then
  tests/web/run.sh "$site" || status=1
else
  status=1
fi
# The site's zip, built twice elsewhere, is the same bytes.
tests/package/test_reproducible.sh web || status=1

# Windows: the six executables cross-built with mingw-w64, then black box under
# Wine in Xvfb (a fresh prefix per run; about five minutes).
scripts/build-windows.sh
for arch in i686 x86_64; do cmake --build "build-win32-$arch" --target wine_checks; done
ctest --test-dir build --no-tests=error --output-on-failure -R '^wine_programs$' || status=1
tests/build/test_plain_builds.sh || status=1

# The Windows packages, a zip and an installer per architecture, and the
# installers under Wine in each install mode: silent install, shortcuts started,
# silent uninstall leaving nothing (about five minutes).
for arch in i686 x86_64; do
  cmake --build "build-win32-$arch" --target package
done
ctest --test-dir build --no-tests=error --output-on-failure -R '^wine_installer$' || status=1
tests/package/test_reproducible.sh windows x86_64 || status=1
exit $status
