#!/usr/bin/env bash
# Builds and runs the benchmarks; prints each as a ratio against its baseline.
#   bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DFILL_BENCH=ON
b=build-bench

# Each under an X server of its own, with no window manager: the windows are the root's children.
export QT_QPA_PLATFORM=xcb
x="/usr/bin/python3 tests/support/xserver.py"

echo "== start-up: symbolfill (A) against a bare Qt window with the same controls (B)"
$x "$b/bench/first_frame" "$runs" "Символы" "$b/symbolfill/symbolfill" "$b/bench/bare_window"

echo "== one click of symbolfill into a full list"
QT_QPA_PLATFORM=offscreen "$b/bench/click_cost"

echo "== letterfill: a 1 000 000-line file in one click against a bare Qt box, and a 10 MB line"
$x "$b/bench/letterfill_list" 3
