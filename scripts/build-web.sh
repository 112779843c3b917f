#!/usr/bin/env bash
# Builds the three programs for web browsers with Debian's emscripten and
# assembles the site: build-web.sh [DIR] (build-web by default). Installs what
# is missing first. The last line of output is the site's folder. Beside the
# site's zip, its record of what built it, <zip>.buildinfo.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}

WITH_WEB=1 scripts/install-deps.sh >&2
# As dpkg-buildpackage does: the time of the changelog's newest entry.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -lpackaging/linux/changelog -STimestamp)}

# emscripten's optimiser runs on node and needs Debian's node modules (acorn),
# which a node first on PATH from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DFILL_TESTS=OFF -DFILL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "${FILL_JOBS:-$(nproc)}" >&2
# The zip's record of what built it (scripts/build-record.sh).
zip=$(ls "$dir"/*-web.zip)
scripts/build-record.sh "$zip.buildinfo" "cmake, ninja-build, emscripten, nodejs, python3, python3-fonttools, \
python3-brotli, fonts-dejavu-core, fonts-freefont-ttf, imagemagick" "$zip"
realpath "$dir/site"
