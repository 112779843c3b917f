#!/usr/bin/env bash
# Installs what is missing, builds, and starts one program: run.sh [symbolfill|letterfill|randomfill]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-symbolfill}
scripts/install-deps.sh
scripts/build.sh build -DFILL_TESTS=OFF -DFILL_BENCH=OFF
exec "build/$program/$program"
