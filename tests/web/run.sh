#!/usr/bin/env bash
# The browser suites against a built site, in Debian's Chromium and Firefox ESR,
# then Orca reading the pages in both:
#   tests/web/run.sh SITE [TEST FILE...]
# SITE is the folder scripts/build-web.sh prints last; with no files, every
# *.test.mjs here and the screen-reader test.
set -euo pipefail
site=$(cd "$1" && pwd); shift
cd "$(dirname "$0")"

WITH_WEB=1 ../../scripts/install-deps.sh
# puppeteer-core as the lock file pins it; it must fetch no browser of its own.
# The lock file names every package and its hash, so what npm's cache holds is
# taken without asking the registry again (no connection at all once cached).
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null

status=0
all=0
if [ "$#" -eq 0 ]; then set -- *.test.mjs; all=1; fi
# One browser per file; a few files at a time, so that the machine stays free for the rest.
jobs=$(nproc); [ "$jobs" -le 6 ] || jobs=6
FILL_WEB_SITE=$site node --test --test-timeout=180000 --test-concurrency="${FILL_WEB_JOBS:-$jobs}" "$@" || status=1

if [ "$all" = 1 ]; then
  # Orca reading the pages in Chromium and in Firefox ESR. 77: no test ran, as another Orca of this
  # user runs; said here, never counted as a pass.
  rc=0
  dbus-run-session -- /usr/bin/python3 screen_reader.py "$site" || rc=$?
  case $rc in
    0) ;;
    77) echo "screen_reader.py: skipped: another Orca of this user is running" ;;
    *) status=1 ;;
  esac
fi
exit $status
