#!/bin/sh
# Plays one level's script headless with a fresh data folder. Usage: run_level.sh GOO SCENE SCRIPT
set -eu
goo="$1"; scene="$2"; script="$3"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$goo" --headless --scene "$scene" --script "$script" --data-dir "$data" --dump "$data/end.json"
