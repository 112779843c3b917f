#!/usr/bin/env bash
# The quick loop: builds build/ with the tests on, as test.sh's build stage
# does, and runs the tests labelled quick: the core's (text and system layers,
# the list's model and editor) and the lists' on the offscreen platform.
#   quick-test.sh [CTEST OPTIONS...]   e.g. -R core_tests, or --output-on-failure
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build -DFILL_TESTS=ON -DFILL_BENCH=ON
ctest --test-dir build -L quick -j "$(nproc)" "$@"
