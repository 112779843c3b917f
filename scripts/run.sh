#!/usr/bin/env bash
# Installs what is missing, builds, and starts one program: run.sh [symbolfill|letterfill|randomfill]
# run.sh --build-only builds the programs and starts none.
# run.sh --web [PROGRAM] builds the site, serves it on 127.0.0.1 and opens it
# (the program's page, or the site's first page) in a browser where one is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
  page=${2:+$2/}
  site=$(scripts/build-web.sh build-web | tail -n 1)
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  address="http://127.0.0.1:$port/$page"
  python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >/dev/null 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null' EXIT
  echo "$address"
  for browser in xdg-open chromium firefox-esr; do
    if command -v "$browser" >/dev/null && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
      "$browser" "$address" >/dev/null 2>&1 &
      break
    fi
  done
  wait "$server"
  exit
fi
program=${1:-symbolfill}
scripts/install-deps.sh
scripts/build.sh build
[ "$program" = --build-only ] && exit 0
exec "build/$program/$program"
