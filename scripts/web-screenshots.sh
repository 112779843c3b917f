#!/usr/bin/env bash
# Takes the web screenshots in docs/ (the site's first page and each program's
# page) in Debian's headless Chromium: web-screenshots.sh [SITE]. Without SITE
# the site is built first (scripts/build-web.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
site=${1:-$(scripts/build-web.sh | tail -n 1)}
site=$(cd "$site" && pwd)
WITH_WEB=1 scripts/install-deps.sh >&2
(cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/screenshots.mjs "$site"
