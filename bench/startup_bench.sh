#!/bin/sh
# Start-up, scene-change and memory figures of the game, headless and in a window (under Xvfb when
# no display is at hand). Options go to build/release/bench/startup_bench (--runs N, --start ...).
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/startup_bench
if [ ! -x "$bench" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 8 --target startup_bench goo
fi

"$bench" "$@"
echo

if [ -n "${DISPLAY:-}" ]; then
  "$bench" --window "$@"
elif command -v xvfb-run >/dev/null 2>&1; then
  # The window's size is set by the game; the screen only has to hold it.
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" --window "$@"
else
  echo "startup_bench.sh: no display and no xvfb-run (apt-get install xvfb), so no window figures" >&2
  exit 1
fi
