#!/usr/bin/env bash
# Builds the three programs for web browsers with Debian's emscripten and
# assembles the site: build-web.sh [DIR] (build-web by default). Installs what
# is missing first. The last line of output is the site's folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}

WITH_WEB=1 scripts/install-deps.sh >&2

# emscripten's optimiser runs on node and needs Debian's node modules (acorn),
# which a node first on PATH from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "${FILL_JOBS:-$(nproc)}" >&2
realpath "$dir/site"
