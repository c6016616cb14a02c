#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the game need.
# Usage: scripts/setup.sh [--web]   (--web: also what the web build and its browser test need)
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

web=0
for arg in "$@"; do
  case "$arg" in
    --web) web=1 ;;
    *) echo "usage: scripts/setup.sh [--web]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config git python3
  libsqlite3-dev nlohmann-json3-dev libhowardhinnant-date-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev
  mono-mcs mono-runtime
  fonts-dejavu-core
  xvfb
  clang libclang-rt-14-dev
)
# The web build: Debian's emscripten, the tools that unpack and prepare Debian's source packages of
# the libraries it links (tcl makes SQLite's single-file source), and the browser its test drives.
web_packages=(emscripten dpkg-dev tcl chromium)
[ "$web" = 0 ] || packages+=("${web_packages[@]}")
# The browser test's driver comes from npm; Debian's npm serves where the machine has none.
if [ "$web" = 1 ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

say() { printf '[setup] %s\n' "$*"; }

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  say "error: not root and sudo is not available; run this script as root"
  exit 1
fi

# The libraries' sources come from Debian's source packages: a deb-src entry for bookworm main.
if [ "$web" = 1 ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  say "adding a deb-src entry for Debian bookworm main"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm bookworm-updates' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo[@]}" tee /etc/apt/sources.list.d/goo-debian-src.sources >/dev/null
  "${sudo[@]}" apt-get update -q
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The browser test's driver (playwright-core) needs Node.js 20 or later.
check_node() {
  [ "$web" = 1 ] || return 0
  local major
  major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
  if [ "$major" -lt 20 ]; then
    say "error: the browser test needs Node.js 20 or later; this machine has $(node --version 2>/dev/null || echo none)"
    exit 1
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  say "all ${#packages[@]} packages are already installed"
  check_node
  exit 0
fi

say "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get update -q; then
  say "error: apt-get update failed (is the network to the Debian mirror reachable?)"
  exit 1
fi
if ! "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  say "error: apt-get install failed for some of: ${missing[*]}"
  exit 1
fi
check_node
say "done"
