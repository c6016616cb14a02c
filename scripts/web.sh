#!/usr/bin/env bash
# Builds the game to WebAssembly and writes the page, ready to serve, into build/web/: index.html,
# app.js, the service worker, the manifest and icons beside goo.js, goo.wasm and goo.data. Serves
# nothing (scripts/run.sh --web does).
# Usage: scripts/web.sh [--no-setup]   (--no-setup: the packages are known to be there)
# Environment: GOO_WEB_CACHE=DIR  where the libraries' web builds are kept (default ~/.cache/goo-web)
set -euo pipefail
cd "$(dirname "$0")/.."

setup=1
for arg in "$@"; do
  case "$arg" in
    --no-setup) setup=0 ;;
    *) echo "usage: scripts/web.sh [--no-setup]" >&2; exit 2 ;;
  esac
done
[ "$setup" = 0 ] || ./scripts/setup.sh --web

say() { printf '[web] %s\n' "$*"; }
export NODE_PATH=/usr/share/nodejs
. scripts/jobs.sh

prefix=$(bash scripts/web_libs.sh | tail -n 1)
say "libraries in $prefix"
cmake --preset wasm -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" >/dev/null
cmake --build --preset wasm -j "$jobs"

out=build/web
rm -rf "$out"
mkdir -p "$out/icons"
cp build/wasm/src/goo.js build/wasm/src/goo.wasm build/wasm/src/goo.data "$out/"
cp web/index.html web/app.js web/manifest.webmanifest "$out/"
cp web/icons/*.png "$out/icons/"
# The offline copy is named after what it holds, so a changed build replaces it and an unchanged
# one keeps it.
build=$(cat "$out"/goo.* "$out"/*.html "$out"/*.js "$out"/manifest.webmanifest | sha256sum | cut -c1-16)
sed "s/@BUILD@/$build/" web/sw.js >"$out/sw.js"
say "page written to $out/ (build $build):"
(cd "$out" && ls -l index.html app.js sw.js manifest.webmanifest goo.js goo.wasm goo.data | awk '{printf "  %-22s %9d bytes\n", $9, $5}')
