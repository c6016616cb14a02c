#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, SDL2_image, SDL2_ttf with FreeType, SDL2_mixer,
# Box2D, SQLite, and the header-only JSON and calendar libraries) to WebAssembly with Debian's emscripten, from Debian's source packages of the very
# versions the desktop build links, into a cache folder outside the checkout. They never change
# between builds of the game, so a second run finds them and returns at once.
#
# Usage: scripts/web_libs.sh            (prints the prefix folder on its last line)
# Environment: GOO_WEB_CACHE=DIR        the cache folder (default ~/.cache/goo-web)
#              GOO_WEB_JOBS=N           parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

say() { printf '[web-libs] %s\n' "$*" >&2; }

# emcc's JavaScript optimiser loads acorn, which Debian installs as a system module.
export NODE_PATH=/usr/share/nodejs
jobs=${GOO_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The source packages, each at the version of the -dev package the desktop build uses.
declare -A source_of=(
  [libsdl2-dev]=libsdl2 [libsdl2-image-dev]=libsdl2-image [libsdl2-ttf-dev]=libsdl2-ttf
  [libsdl2-mixer-dev]=libsdl2-mixer [libfreetype-dev]=freetype [libbox2d-dev]=box2d
  [libsqlite3-dev]=sqlite3 [nlohmann-json3-dev]=nlohmann-json3 [libhowardhinnant-date-dev]=howardhinnant-date
)
order=(libsdl2-dev libfreetype-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libbox2d-dev libsqlite3-dev
  nlohmann-json3-dev libhowardhinnant-date-dev)

emcc_version=$(emcc --version 2>/dev/null | head -n 1) || {
  say "error: emcc not found; run scripts/setup.sh --web first"
  exit 1
}
versions=""
for dev in "${order[@]}"; do
  v=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null) || {
    say "error: $dev is not installed; run scripts/setup.sh first"
    exit 1
  }
  versions+="${source_of[$dev]}=$v "
done
# The cache is keyed by everything that shapes the result: this script, the versions and emcc.
key=$( (cat "$0"; echo "$versions"; echo "$emcc_version") | sha256sum | cut -c1-16)
cache=${GOO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/goo-web}
prefix="$cache/libs-$key"
if [ -f "$prefix/.complete" ]; then
  say "cached in $prefix"
  echo "$prefix"
  exit 0
fi

work="$cache/build-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
say "building into $prefix ($jobs jobs): $versions"

fetch() {  # fetch SOURCE VERSION: unpacks Debian's source (patches applied) into $work/SOURCE
  local src="$1" version="$2"
  (cd "$work" && apt-get source -q "$src=$version" >"$work/$src.fetch.log" 2>&1) || {
    say "error: apt-get source $src=$version failed (is a deb-src entry set up? scripts/setup.sh --web adds it):"
    tail -n 5 "$work/$src.fetch.log" >&2
    exit 1
  }
  local dir
  dir=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$src-*" | head -n 1)
  mv "$dir" "$work/$src"
}

cmake_lib() {  # cmake_lib SOURCE [CMAKE ARGS...]: configure, build and install with emcmake
  local src="$1"
  shift
  say "$src"
  emcmake cmake -S "$work/$src" -B "$work/$src/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$src.configure.log" 2>&1 || {
    say "error: configuring $src failed; the end of $work/$src.configure.log:"
    tail -n 20 "$work/$src.configure.log" >&2
    exit 1
  }
  cmake --build "$work/$src/build-web" -j "$jobs" >"$work/$src.build.log" 2>&1 &&
    cmake --install "$work/$src/build-web" >>"$work/$src.build.log" 2>&1 || {
    say "error: building $src failed; the end of $work/$src.build.log:"
    tail -n 20 "$work/$src.build.log" >&2
    exit 1
  }
}

for dev in "${order[@]}"; do
  fetch "${source_of[$dev]}" "$(dpkg-query -W -f='${source:Version}' "$dev")"
done

cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
# No zlib, PNG, bzip2, Brotli or HarfBuzz: the game's one font is a plain TrueType file.
cmake_lib freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# PNG and JPEG through the stb decoder SDL_image carries, PNG saving through its miniz: no libpng.
cmake_lib libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
cmake_lib libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
# The game plays raw samples it decodes itself: no codec at all.
cmake_lib libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_GME=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OGG=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON
cmake_lib box2d -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_DOCS=OFF
# Headers only: the JSON reader, and the calendar without its zone database (the browser's own
# clock gives the local offset).
cmake_lib nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
cmake_lib howardhinnant-date -DBUILD_TZ_LIB=OFF -DENABLE_DATE_TESTING=OFF

# SQLite: its amalgamation is generated by the source tree's own tools (built for this machine),
# then compiled alone. The options match what the game needs: no extensions loaded, no threads.
say "sqlite3"
(
  cd "$work/sqlite3"
  mkdir -p build-host
  cd build-host
  ../configure --disable-tcl --enable-amalgamation >"$work/sqlite3.configure.log" 2>&1
  make -j "$jobs" sqlite3.c >"$work/sqlite3.build.log" 2>&1
  emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0 >>"$work/sqlite3.build.log" 2>&1
  mkdir -p "$prefix/lib" "$prefix/include"
  emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
) || {
  say "error: building sqlite3 failed; see $work/sqlite3.*.log"
  exit 1
}

echo "$versions" >"$prefix/versions.txt"
touch "$prefix/.complete"
rm -rf "$work"
say "done: $prefix"
echo "$prefix"
