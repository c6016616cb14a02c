#!/usr/bin/env bash
# Sets up the machine, builds the project with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test. Usage: scripts/test.sh [--preset asan|debug|release]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=asan
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset="$2"; shift 2 ;;
    *) echo "usage: scripts/test.sh [--preset asan|debug|release]" >&2; exit 2 ;;
  esac
done

./scripts/setup.sh
. scripts/jobs.sh
echo "[test] configuring and building preset '$preset' with $jobs jobs"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
# Headless runs need no display or sound device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "[test] running the tests"
ctest --preset "$preset" -j "$jobs"
