#!/bin/sh
# Plays every level's solution script in order on one data folder, as a player who plays well goes
# through the pass: each level starts with the stock the levels before it left, plus its own grant.
# Fails when a level starts with fewer balls than its solution places, or when a script does not
# complete. Also fails when the balance is so loose that a player who wastes one ball in every level
# never runs short: goo should be scarce for a careless pass.
#   run_pass.sh GOO LEVEL_SCRIPT_DIR LEVEL_COUNT
set -eu
goo="$1"; dir="$2"; count="$3"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
n=1
tightest=""
printf 'level  start  places  spare  cost\n'
while [ "$n" -le "$count" ]; do
  script="$dir/level$n.json"
  # The solution ends when the level is completed; the rescued goo is booked as the stock when the
  # completed popup shows, a moment later, so the pass waits for that before the next level.
  sed '$d' "$script" >"$data/play.json"
  printf ',\n  {"until": {"store": "CompleteLevels", "equals": %d}, "max_frames": 600}\n]\n' "$n" >>"$data/play.json"
  # Energy is not what this checks: a level opened directly pays none.
  if ! "$goo" --headless --scene $((n + 1)) --script "$data/play.json" --data-dir "$data" --dump "$data/end.json" \
    >"$data/out.txt" 2>&1; then
    tail -n 20 "$data/out.txt"
    echo "level $n: its solution did not complete on the pass's data folder" >&2
    exit 1
  fi
  kept=$(grep -o '"totalReachedGoo": *-\{0,1\}[0-9]*' "$data/end.json" | grep -o -- '-\{0,1\}[0-9]*$')
  start=$(grep -o '"totalGooOnLevelStart": *-\{0,1\}[0-9]*' "$data/end.json" | grep -o -- '-\{0,1\}[0-9]*$')
  places=$(grep -c '"pointer_up"' "$script")
  spare=$((start - places))
  # The cost (start minus what was rescued) is the level's entry in kLevelCost of make_levels.
  printf '%5d  %5d  %6d  %5d  %4d\n' "$n" "$start" "$places" "$spare" $((start - kept))
  if [ "$spare" -lt 0 ]; then
    echo "level $n starts with $start goo but its solution places $places" >&2
    exit 1
  fi
  # A player who wastes one ball a level has lost n - 1 by the start of level n and needs one more.
  if [ -z "$tightest" ] || [ $((spare - n)) -lt "$tightest" ]; then tightest=$((spare - n)); fi
  n=$((n + 1))
done
if [ "$tightest" -ge 0 ]; then
  echo "a pass wasting one ball a level never runs short (tightest spare beyond that: $tightest)" >&2
  exit 1
fi
echo "pass complete; a pass wasting one ball a level runs short"
