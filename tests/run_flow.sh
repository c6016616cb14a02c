#!/bin/sh
# Plays loop scripts headless, one run after the other on one fresh data folder, so a later run
# starts from what the earlier ones stored (as a player's next launch does).
# Usage: run_flow.sh GOO "ARGS" SCRIPT ["ARGS" SCRIPT ...]   (ARGS: extra options, may be empty)
set -eu
goo="$1"; shift
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
while [ $# -ge 2 ]; do
  args="$1"; script="$2"; shift 2
  # shellcheck disable=SC2086 # the options are meant to split into words
  "$goo" --headless $args --script "$script" --data-dir "$data" --dump "$data/end.json"
done
