#!/usr/bin/env bash
# Installs what is missing, builds, and starts one program: run.sh [symbolfill|letterfill|randomfill]
# run.sh --build-only builds the programs and starts none.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-symbolfill}
scripts/install-deps.sh
scripts/build.sh build
[ "$program" = --build-only ] && exit 0
exec "build/$program/$program"
