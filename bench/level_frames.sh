#!/bin/sh
# The cost of each level's frames while its solution script plays it, headless (nothing drawn, the
# terms of level_frame_bench): median, p99 and worst frame, the scene's loading frames left out.
# Every level runs RUNS times (default 3) and the worst of its worst frames is reported.
#   sh bench/level_frames.sh [RUNS]
set -eu
cd "$(dirname "$0")/.."
goo=build/release/src/goo
if [ ! -x "$goo" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j 8 --target goo
fi
runs="${1:-3}"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
echo "| level | frames | median ms | p99 ms | worst ms (of $runs runs) |"
echo "| --- | --- | --- | --- | --- |"
worst_all=0; worst_level=0
for script in $(ls tests/levels/level*.json | sort -V); do
  n=$(basename "$script" .json | sed 's/^level//')
  worst=0; line=""
  i=0
  while [ "$i" -lt "$runs" ]; do
    rm -rf "$data/run"; mkdir "$data/run"
    # The level starts with the 28 balls a good pass brings, the stock its solution is made for.
    printf '[{"store_set": "TotalBlackGoo", "value": 28}, {"store_set": "LevelLoadedFirstTime%d", "value": 1}]\n' \
      $((n + 1)) >"$data/stock.json"
    "$goo" --headless --scene 1 --script "$data/stock.json" --data-dir "$data/run" >/dev/null 2>&1
    line=$("$goo" --headless --scene $((n + 1)) --script "$script" --data-dir "$data/run" --trace-timing 2>&1 |
      grep "timing: frames") || { echo "level $n: the script did not complete" >&2; exit 1; }
    w=$(echo "$line" | sed 's/.*worst \([0-9.]*\) ms.*/\1/')
    worst=$(echo "$w $worst" | awk '{print ($1 > $2) ? $1 : $2}')
    i=$((i + 1))
  done
  frames=$(echo "$line" | sed 's/.*frames \([0-9]*\) .*/\1/')
  median=$(echo "$line" | sed 's/.*median \([0-9.]*\) ms.*/\1/')
  p99=$(echo "$line" | sed 's/.*p99 \([0-9.]*\) ms.*/\1/')
  echo "| $n | $frames | $median | $p99 | $worst |"
  if [ "$(echo "$worst $worst_all" | awk '{print ($1 > $2)}')" = 1 ]; then worst_all=$worst; worst_level=$n; fi
done
echo
echo "worst frame of any level: $worst_all ms (level $worst_level)"
