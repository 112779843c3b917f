#!/usr/bin/env bash
# Installs every package any stage needs, then builds and runs every test: once
# in the release configuration, once under the address and undefined-behaviour
# sanitizers, then the packages, arm64, the fuzz targets, the web and Windows
# builds (each with the core's tests, under node and Wine).
#
# Every stage runs that can: a stage that fails marks the run failed and only
# the stages that need what it made are not run. At the end, a table of the
# stages with their times and results, one line per suite that skipped (and
# why), and a last line "stages: N passed, N failed" (a stage not run counts as failed). With
# CI=true, where this script has installed everything, a skipped suite fails the run.
#   FILL_TEST_STAGES=STAGE[,STAGE]  only those stages run; the others are left
#                                 out, and a stage that needs one takes what it left
#   FILL_TEST_FAIL=STAGE[,STAGE]  those stages fail on purpose, without running
#   FILL_TEST_DRY_RUN=1           no stage runs its commands (the control flow alone)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
skips=$logs/skips
case_skips=$logs/case-skips
: >"$skips"
: >"$case_skips"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run_ctest DIR ARGS...: ctest in DIR. A test that skipped (its SKIP_RETURN_CODE)
# goes to the run's skips, with the last line it printed as the reason.
run_ctest() {
  local dir=$1 rc=0 name why
  shift
  ctest --test-dir "$dir" "$@" 2>&1 | tee "$logs/ctest.out" || rc=$?
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$logs/ctest.out" | while read -r name; do
    why=$(awk -v test="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " test "$" { inside = 1 }
      inside && /^<end of output>$/ { print last; exit }
      inside && output && NF && !/^-+$/ { last = $0 }
      inside && /^Output:$/ { output = 1 }' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
    echo "$name ($dir): ${why:-no reason given}" >>"$skips"
  done
  return "$rc"
}

# The stages. Each runs under set -e in a shell of its own.
stage_packages() { WITH_WINDOWS=1 WITH_WEB=1 WITH_ARM64=1 scripts/install-deps.sh; }

stage_build() {
  # run.sh's build first, as a user who ran a program before the tests has it: the
  # tests' configuration over it builds every test, and nothing is left to build.
  scripts/run.sh --build-only
  scripts/build.sh build -DFILL_TESTS=ON -DFILL_BENCH=ON
  if ! grep -qx 'FILL_TESTS:BOOL=ON' build/CMakeCache.txt || [ -n "$(ninja -C build -n | grep -v '^ninja: ')" ]; then
    echo "build/: the tests are not configured, or not all built"; return 1
  fi
}
stage_sanitize_build() { scripts/build.sh build-sanitize -DFILL_SANITIZE=ON -DFILL_TESTS=ON; }
stage_sanitize_tests() { run_ctest build-sanitize --no-tests=error --output-on-failure -j "$jobs" -LE 'blackbox|wine'; }
stage_tests() { run_ctest build --no-tests=error --output-on-failure -j "$jobs" -LE wine; }

# The Debian package, built as Debian builds its own: lintian, its contents, then
# (as root) installed with apt, started from the menu under Xvfb, removed and purged.
stage_deb() { scripts/build-deb.sh; }
stage_deb_test() { dbus-run-session -- /usr/bin/python3 tests/package/test_package.py build-deb/*.deb; }
# Built twice, elsewhere, in other time zones and umasks: the same bytes.
stage_deb_reproducible() { tests/package/test_reproducible.sh deb; }

# arm64: the package cross-built against an arm64 Debian root that
# scripts/arm64-root.sh makes and caches (about 4 minutes the first time),
# built twice to the same bytes; the in-process suite of an arm64 cross-build
# under qemu; the package installed by apt into a fresh copy of the root, its
# programs started there under emulation, drawing into Xvfb.
arm64_root() { scripts/arm64-root.sh | tail -n 1; }
stage_arm64_root() { arm64_root; }
stage_arm64_deb() { scripts/build-deb.sh --arch arm64; }
stage_arm64_reproducible() { tests/package/test_reproducible.sh deb arm64; }
stage_arm64_build() {
  # Configured afresh, as build-deb.sh does: the root may have been made again elsewhere.
  scripts/build.sh build-arm64 --fresh -DFILL_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-aarch64-linux-gnu.cmake" -DCMAKE_SYSROOT="$(arm64_root)"
}
stage_arm64_tests() { run_ctest build-arm64 --no-tests=error --output-on-failure -j "$jobs" -LE 'blackbox|wine'; }
stage_arm64_deb_test() {
  local copy rc=0
  copy=$(mktemp -d)
  scripts/arm64-root.sh with "$copy" -- dbus-run-session -- /usr/bin/python3 tests/package/test_package.py \
    build-deb-arm64/*.deb "$copy" || rc=$?
  rmdir "$copy"
  return "$rc"
}
# Whatever the host did with binfmt_misc, arm64 programs run and the host keeps it.
stage_arm64_binfmt() { tests/package/test_arm64_binfmt.sh; }

# The fuzz targets (libFuzzer, so clang, in a build of their own), each a short
# run: the text-file line reader against its model; the list's text model alone
# (list_text_fuzz) against a plain reference; the way from the file to the list
# (list_fuzz): arbitrary bytes as letterfill's file, and what the list gives
# back. fuzz/CMakeLists.txt gives longer runs.
stage_fuzz_build() {
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFILL_FUZZ=ON \
    -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
  cmake --build build-fuzz  # every target: the programs link the instrumented layer too
}
# fuzz TARGET CORPUS [OPTIONS and SEED FOLDERS...]: CORPUS (in build-fuzz/) comes
# first, as libFuzzer writes what it finds into its first folder.
fuzz() {
  local target=$1 corpus=build-fuzz/$2
  shift 2
  mkdir -p "$corpus"
  if ! "build-fuzz/fuzz/$target" -max_total_time=25 -artifact_prefix=build-fuzz/ "$corpus" "$@" \
       >"build-fuzz/$target.log" 2>&1; then
    tail -n 40 "build-fuzz/$target.log"; return 1
  fi
  echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "build-fuzz/$target.log")"
}
stage_fuzz() {
  local status=0
  fuzz line_reader_fuzz corpus fuzz/seeds || status=1
  fuzz list_text_fuzz list-text-corpus -max_len=256 || status=1
  fuzz list_fuzz list-corpus -detect_leaks=0 -max_len=20000 fuzz/list_seeds || status=1
  return "$status"
}

# The web build (emscripten), then the browser suites in Debian's Chromium and
# Firefox ESR, each against the site served on 127.0.0.1 (about a minute).
stage_web_build() { scripts/build-web.sh; }
stage_web_tests() {
  local rc=0
  tests/web/run.sh build-web/site 2>&1 | tee "$logs/web.out" || rc=$?
  # run.sh says "NAME: skipped: WHY" of a suite that ran nothing. A case that
  # does not apply to the browser (node's "# SKIP") is listed, not a suite's skip.
  sed -n 's/^\([^[:space:]]*\): skipped: \(.*\)$/\1 (tests\/web): \2/p' "$logs/web.out" |
    sed 's/: $/: no reason given/' >>"$skips"
  sed -n 's/^[[:space:]]*ok [0-9]* - \(.*\) # SKIP *\(.*\)$/\1 (tests\/web): \2/p' "$logs/web.out" |
    sed 's/: $/: no reason given/' >>"$case_skips"
  return "$rc"
}
# The core's tests (core_tests) as wasm under node, in the web build's folder
# with the tests on; the site stays as built.
stage_web_core_tests() {
  # Debian's node modules for emscripten's optimiser, as in build-web.sh (a stage runs in a subshell).
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  emcmake cmake -S . -B build-web -DFILL_TESTS=ON >/dev/null
  cmake --build build-web --target core_tests
  run_ctest build-web --no-tests=error --output-on-failure -L core
}
# The site's zip, built twice elsewhere, is the same bytes.
stage_web_reproducible() { tests/package/test_reproducible.sh web; }

# Windows: the six executables cross-built with mingw-w64, then black box under
# Wine in Xvfb (a fresh prefix per run; about five minutes).
stage_windows_build() {
  scripts/build-windows.sh
  for arch in i686 x86_64; do cmake --build "build-win32-$arch" --target wine_checks; done
}
# The core's tests (core_tests.exe) under Wine, in each Windows build with the
# tests on (a Wine prefix of the build's own, made on the first run).
stage_windows_core_tests() {
  for arch in i686 x86_64; do
    cmake -S . -B "build-win32-$arch" -DFILL_TESTS=ON >/dev/null
    cmake --build "build-win32-$arch" --target core_tests
    run_ctest "build-win32-$arch" --no-tests=error --output-on-failure -L core
  done
}
stage_wine_programs() { run_ctest build --no-tests=error --output-on-failure -R '^wine_programs$'; }
stage_plain_builds() { tests/build/test_plain_builds.sh; }
# The Windows packages, a zip and an installer per architecture, and the
# installers under Wine in each install mode: silent install, shortcuts started,
# silent uninstall leaving nothing (about five minutes).
stage_windows_packages() {
  for arch in i686 x86_64; do cmake --build "build-win32-$arch" --target package; done
}
stage_wine_installer() { run_ctest build --no-tests=error --output-on-failure -R '^wine_installer$'; }
stage_windows_reproducible() { tests/package/test_reproducible.sh windows x86_64; }

declare -A result seconds
names=()
# stage NAME [NEEDED...]: runs stage_NAME (dashes as underscores) unless a stage it needs did not pass.
stage() {
  local name=$1 need start rc=0
  shift
  names+=("$name")
  if [ -n "${FILL_TEST_STAGES:-}" ] && [[ ",$FILL_TEST_STAGES," != *",$name,"* ]]; then
    result[$name]="left out"; seconds[$name]=0
    return
  fi
  for need in packages "$@"; do
    [ "$name" = packages ] && break
    if [ "${result[$need]}" != passed ] && [ "${result[$need]}" != "left out" ]; then
      result[$name]="not run ($need did not pass)"; seconds[$name]=0
      echo "=== $name: not run, as $need did not pass"
      return
    fi
  done
  echo "=== $name"
  start=$SECONDS
  if [[ ",${FILL_TEST_FAIL:-}," == *",$name,"* ]]; then
    echo "$name: made to fail (FILL_TEST_FAIL)"; rc=1
  elif [ "${FILL_TEST_DRY_RUN:-0}" != 1 ]; then
    # Not in an || list, where bash would ignore the stage's own set -e.
    set +e
    (set -e; "stage_${name//-/_}")
    rc=$?
    set -e
  fi
  seconds[$name]=$((SECONDS - start))
  if [ "$rc" = 0 ]; then result[$name]=passed; else result[$name]=FAILED; fi
}

stage packages
stage build
stage sanitize-build
stage sanitize-tests sanitize-build
stage tests build
stage deb
stage deb-test deb
stage deb-reproducible
stage arm64-root
stage arm64-deb arm64-root
stage arm64-reproducible arm64-root
stage arm64-build arm64-root
stage arm64-tests arm64-build
stage arm64-deb-test arm64-deb
stage arm64-binfmt arm64-root
stage fuzz-build
stage fuzz fuzz-build
stage web-build
stage web-tests web-build
stage web-core-tests web-build
stage web-reproducible
stage windows-build
stage windows-core-tests windows-build
stage wine-programs build windows-build
stage plain-builds
stage windows-packages windows-build
stage wine-installer build windows-packages
stage windows-reproducible

echo
printf '%-22s %7s  %s\n' stage seconds result
passed=0 failed=0 not_run=0
for name in "${names[@]}"; do
  [ "${result[$name]}" != "left out" ] || continue
  printf '%-22s %7s  %s\n' "$name" "${seconds[$name]}" "${result[$name]}"
  case ${result[$name]} in
    passed) passed=$((passed + 1)) ;;
    FAILED) failed=$((failed + 1)) ;;
    *) not_run=$((not_run + 1)) ;;
  esac
done
printf '%-22s %7s\n' total "$SECONDS"
skipped=$(wc -l <"$skips")
ok=1
[ "$failed" = 0 ] && [ "$not_run" = 0 ] || ok=0
if [ "$skipped" -gt 0 ]; then
  echo
  sed 's/^/skipped: /' "$skips"
  if [ "${CI:-}" = true ]; then
    echo "CI: this script installed what every suite needs, so none may skip here"
    ok=0
  fi
fi
if [ -s "$case_skips" ]; then
  echo
  sed 's/^/case left out: /' "$case_skips"
fi
echo "$not_run stages not run, $skipped suites skipped"
# Counted as a test runner's closing line: a stage not run is one that failed.
echo "stages: $passed passed, $((failed + not_run)) failed"
[ "$ok" = 1 ]
