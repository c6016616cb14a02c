#!/bin/sh
# The web build's figures (bench/web_bench.mjs): builds the page (scripts/web.sh) and the native
# game the frames are set beside, installs the browser driver from tests/web's lock file when it is
# missing, and runs the benchmark; its options pass through. scripts/setup.sh --web must have run
# once (emscripten, chromium, npm). Results go to build/web-bench/result.json and result.md.
#   sh bench/web_bench.sh [--no-build] [--runs N] [--frame-runs N] [--levels A-B] [--only LIST] ...
# On a shared machine keep it off the busy cores, e.g. taskset -c 2-7 sh bench/web_bench.sh
set -eu
cd "$(dirname "$0")/.."
build=1
if [ "${1:-}" = "--no-build" ]; then
  build=0
  shift
fi
if [ "$build" = 1 ]; then
  bash scripts/web.sh --no-setup
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target goo
fi
if [ ! -d tests/web/node_modules/playwright-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node bench/web_bench.mjs "$@"
