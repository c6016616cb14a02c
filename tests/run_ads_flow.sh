#!/bin/sh
# Plays a loop script headless with both ad networks on: their ids are stored first, as after the
# first cross-promotion download, and the stand-ins follow the given settings file.
# Usage: run_ads_flow.sh GOO SEED_IDS SETTINGS SCRIPT
set -eu
goo="$1"; seed="$2"; settings="$3"; script="$4"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$seed" "$data"
"$goo" --headless --ads-standin "$settings" --script "$script" --data-dir "$data" --dump "$data/end.json"
