#!/usr/bin/env bash
# Builds and runs the benchmarks; prints each as a ratio against its baseline.
#   bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DFILL_BENCH=ON
b=build-bench

# An X server of its own, with no window manager: the windows are the root's children.
runtime=$(mktemp -d); chmod 700 "$runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$runtime/display") XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb

echo "== start-up: symbolfill (A) against a bare Qt window with the same controls (B)"
"$b/bench/first_frame" "$runs" "Символы" "$b/symbolfill/symbolfill" "$b/bench/bare_window"

echo "== one click of symbolfill into a full list"
QT_QPA_PLATFORM=offscreen "$b/bench/click_cost"

echo "== letterfill: a 1 000 000-line file in one click against a bare Qt box, and a 10 MB line"
"$b/bench/letterfill_list" 3
