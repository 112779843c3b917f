#!/usr/bin/env bash
# The plain builds: from an empty folder, CMake's own defaults (generator, build
# type) and the project's, built in parallel. Natively that is every program,
# in-process test and benchmark; with only a toolchain file given, the three
# programs as Windows executables of its architecture.
#   test_plain_builds.sh [native] [i686] [x86_64]   (all three by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
configs=("$@")
[ "$#" -gt 0 ] || configs=(native i686 x86_64)
status=0
for config in "${configs[@]}"; do
  b="$work/$config"
  options=()
  [ "$config" = native ] || options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$config.cmake")
  if ! (cmake -S "$root" -B "$b" "${options[@]}" && cmake --build "$b") >"$work/$config.log" 2>&1; then
    tail -n 30 "$work/$config.log"; echo "plain build $config: FAILED"; status=1; continue
  fi
  if [ "$config" = native ]; then
    # Everything a Linux configuration builds by default, tests and benchmarks included.
    missing=()
    for exe in symbolfill/symbolfill letterfill/letterfill randomfill/randomfill \
               bench/bare_window bench/first_frame bench/click_cost bench/letterfill_list \
               $(ctest --test-dir "$b" --show-only=json-v1 |
                 python3 -c 'import json, sys; print("\n".join(sorted({t["command"][0] for t in json.load(sys.stdin)["tests"]})))' |
                 grep "^$b/" | sed "s|^$b/||"); do
      [ -x "$b/$exe" ] || missing+=("$exe")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
      echo "plain build native: not built: ${missing[*]}"; status=1
    else
      echo "plain build native ($(grep -m1 CMAKE_GENERATOR: "$b/CMakeCache.txt" | cut -d= -f2)): programs, tests and benchmarks"
    fi
    continue
  fi
  format=$([ "$config" = i686 ] && echo pei-i386 || echo pei-x86-64)
  built=1
  for program in symbolfill letterfill randomfill; do
    exe="$b/$program/$program.exe"
    if [ ! -f "$exe" ] || ! objdump -f "$exe" | grep -q "file format $format"; then
      echo "plain build $config: $program/$program.exe missing or not $format"; status=1; built=0
    fi
  done
  [ "$built" = 1 ] && echo "plain build $config: the three .exe ($format)"
done
exit $status
