#!/usr/bin/env bash
# Configures and builds one configuration: build.sh DIR [cmake options...]
# The project's options that the command line leaves out are off, whatever an
# earlier configuration of DIR left in its cache: a folder is what its last
# command line says (run.sh and test.sh share build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFILL_TESTS=OFF -DFILL_BENCH=OFF -DFILL_SANITIZE=OFF -DFILL_FUZZ=OFF "$@" >/dev/null
cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
