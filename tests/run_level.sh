#!/bin/sh
# Plays one level's script headless with a fresh data folder. Usage: run_level.sh GOO SCENE SCRIPT [STOCK]
# With STOCK the level starts with that many balls, as a repeat visit with that stock stored: the
# stock a good pass brings to every level (tests/run_pass.sh), which its solution is made for.
set -eu
goo="$1"; scene="$2"; script="$3"; stock="${4:-}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
if [ -n "$stock" ]; then
  printf '[{"store_set": "TotalBlackGoo", "value": %d}, {"store_set": "LevelLoadedFirstTime%d", "value": 1}]\n' \
    "$stock" "$scene" >"$data/stock.json"
  "$goo" --headless --scene 1 --script "$data/stock.json" --data-dir "$data" >/dev/null
fi
"$goo" --headless --scene "$scene" --script "$script" --data-dir "$data" --dump "$data/end.json"
