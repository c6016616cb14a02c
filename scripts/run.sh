#!/usr/bin/env bash
# Sets up the machine, builds the game (release) and runs it. Extra arguments go to the game,
# e.g. scripts/run.sh --headless --frames 600
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target goo
# The game starts at build index 0 (consent and splash, then the menu) unless --scene says otherwise.
exec ./build/release/src/goo "$@"
