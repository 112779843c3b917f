#!/usr/bin/env bash
# The output list's figures at its limits, each against its baseline in the
# same run: list_figures under an X server of its own with an accessibility
# bus, then start-up to the first frame against a bare Qt window.
#   bench/figures.sh [RUNS]
# JOBS limits the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
b=build-bench
cmake -S . -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFILL_TESTS=OFF -DFILL_BENCH=ON -DFILL_SANITIZE=OFF \
  -DFILL_FUZZ=OFF >/dev/null
cmake --build "$b" --parallel "${JOBS:-$(nproc)}" >/dev/null

export QT_QPA_PLATFORM=xcb
echo "== the output list (letterfill) against the floor"
dbus-run-session -- /usr/bin/python3 tests/support/xserver.py sh -c \
  '/usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
   sleep 0.5
   "$0" "$1"; status=$?
   kill $bus; exit $status' "$b/bench/list_figures" "$runs"

echo "== start-up: symbolfill (A) against a bare Qt window with the same controls (B), goal <= 1.10 x"
/usr/bin/python3 tests/support/xserver.py "$b/bench/first_frame" "$((runs * 5))" "Символы" "$b/symbolfill/symbolfill" \
  "$b/bench/bare_window"
