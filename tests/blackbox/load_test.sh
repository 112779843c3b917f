#!/usr/bin/env bash
# The black-box suites under load: five runs in a row of `ctest -L blackbox -j N`
# while a busy loop per core keeps every core busy. Each wait has a deadline
# that a slow machine meets; none may fail. Not part of scripts/test.sh (some
# minutes). Builds build/ as scripts/test.sh does.
#   tests/blackbox/load_test.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
jobs=$(nproc)
scripts/build.sh build -DFILL_TESTS=ON -DFILL_BENCH=ON >/dev/null

busy=()
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
for _ in $(seq "$jobs"); do
  bash -c 'while :; do :; done' &
  busy+=($!)
done

status=0
for run in $(seq "$runs"); do
  start=$SECONDS
  if (cd build && ctest --no-tests=error --output-on-failure -L blackbox -j "$jobs") >"build/load-run-$run.log" 2>&1; then
    echo "run $run: passed ($((SECONDS - start)) s, $jobs busy loops)"
  else
    echo "run $run: FAILED ($((SECONDS - start)) s); build/load-run-$run.log:"
    grep -E "tests passed|\*\*\*|Failed|FAIL|Error|Timeout" "build/load-run-$run.log" | head -n 40
    status=1
  fi
done
exit $status
