#!/bin/sh
# Plays one level's script in a real window under Xvfb with the headless frame time, and requires
# it to complete and to end in the state a headless run of the same script ends in.
# Usage: run_level_window.sh GOO SCENE SCRIPT. Exits 77 (skipped) when Xvfb cannot be started.
set -eu
goo="$1"; scene="$2"; script="$3"
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb is not installed (Debian package xvfb; scripts/setup.sh installs it)"
  exit 77
fi
# Xvfb picks a free display itself and writes its number once it accepts clients, so tests that
# run side by side never race for one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
waited=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ "$waited" -ge 100 ]; then
    echo "skipped: Xvfb could not be started:"
    cat "$work/xvfb.log"
    exit 77
  fi
  sleep 0.1
  waited=$((waited + 1))
done
display=$(cat "$work/display")

mkdir "$work/headless" "$work/window"
# The options of the headless level test, and its frame time stated as the window needs it.
"$goo" --headless --scene "$scene" --script "$script" --data-dir "$work/headless" \
  --dump "$work/headless.json"
# A sanitizer build reports the session bus library's own leaks at exit; ours are still caught.
LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan_window.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
DISPLAY=":$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
  "$goo" --scene "$scene" --frame-dt 1/60 --script "$script" --data-dir "$work/window" \
  --dump "$work/window.json"

# The log names the data folder; everything else must match to the bit.
for mode in headless window; do
  sed '/^  "log": \[/,/^  \],/d' "$work/$mode.json" >"$work/$mode.state"
done
if ! cmp -s "$work/headless.state" "$work/window.state"; then
  echo "the window run ended in another state than the headless run:"
  diff "$work/headless.state" "$work/window.state" | head -40
  exit 1
fi
