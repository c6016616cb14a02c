#!/usr/bin/env bash
# Sets up the machine, builds the project with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test: the native ones, then the web build in a real browser (scripts/test_web.sh).
# Usage: scripts/test.sh [--preset asan|debug|release] [--no-web]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=asan
web=1
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) preset="$2"; shift 2 ;;
    --no-web) web=0; shift ;;
    *) echo "usage: scripts/test.sh [--preset asan|debug|release] [--no-web]" >&2; exit 2 ;;
  esac
done

if [ "$web" = 1 ]; then ./scripts/setup.sh --web; else ./scripts/setup.sh; fi
. scripts/jobs.sh
echo "[test] configuring and building preset '$preset' with $jobs jobs"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
# Headless runs need no display or sound device.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "[test] running the tests"
ctest --preset "$preset" -j "$jobs"
if [ "$web" = 1 ]; then
  echo "[test] the web build in a browser"
  bash scripts/test_web.sh --no-setup
fi
