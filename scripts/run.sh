#!/usr/bin/env bash
# Sets up the machine, builds the game (release) and runs it. Extra arguments go to the game,
# e.g. scripts/run.sh --headless --frames 600
# The promotion server of tools/promo_server/sample runs beside it on loopback (port 8642, which
# content/resources/TOV_Settings.json names), so the cross-promotion card and the stand-in ad
# networks have their settings as they would from the maker's server; GOO_NO_PROMO_SERVER=1 leaves
# it out (the game then plays with no ads and no card).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
targets=(goo)
[ -n "${GOO_NO_PROMO_SERVER:-}" ] || targets+=(promo_server)
cmake --build --preset release -j "$jobs" --target "${targets[@]}"
if [ -z "${GOO_NO_PROMO_SERVER:-}" ]; then
  ./build/release/tools/promo_server --folder tools/promo_server/sample --port 8642 >/dev/null 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true' EXIT
fi
# The game starts at build index 0 (consent and splash, then the menu) unless --scene says otherwise.
./build/release/src/goo "$@"
