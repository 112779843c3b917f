#!/usr/bin/env bash
# Builds the site and runs the web benchmarks in Chromium and Firefox ESR; prints a table.
#   bench/web/run.sh [RUNS] [SITE]     (SITE given: no build)
# FILL_BENCH_BROWSERS=chromium, FILL_BENCH_LINES=10000,100000 and FILL_BENCH_LOAD_ONLY=1
# (the page loads alone) narrow it.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
site=${2:-$(scripts/build-web.sh | tail -n 1)}
# puppeteer-core as the suites pin it, and the browsers from Debian.
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
WITH_WEB=1 scripts/install-deps.sh
exec node bench/web/run.mjs "$site" "$runs"
