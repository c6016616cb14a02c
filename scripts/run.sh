#!/usr/bin/env bash
# Sets up the machine, builds the game (release) and runs it. Extra arguments go to the game,
# e.g. scripts/run.sh --headless --frames 600
# The promotion server of tools/promo_server/sample runs beside it on loopback (port 8642, which
# content/resources/TOV_Settings.json names), so the cross-promotion card and the stand-in ad
# networks have their settings as they would from the maker's server; GOO_NO_PROMO_SERVER=1 leaves
# it out (the game then plays with no ads and no card).
#
# scripts/run.sh --web [--host ADDRESS] [--port N] builds the web page (scripts/web.sh) and serves
# build/web/ on http://127.0.0.1:8080/ (or the address and port given) until Ctrl-C; a phone on the
# same network opens it with --host 0.0.0.0 and the machine's address.
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
host=127.0.0.1
port=8080
if [ "${1:-}" = "--web" ]; then
  web=1
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --host) host="${2:?--host needs an address}"; shift 2 ;;
      --port) port="${2:?--port needs a number}"; shift 2 ;;
      *) echo "usage: scripts/run.sh --web [--host ADDRESS] [--port N]" >&2; exit 2 ;;
    esac
  done
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "run.sh: --port must be 1 to 65535, got \"$port\"" >&2
    exit 2
  fi
fi

if [ "$web" = 1 ]; then ./scripts/setup.sh --web; else ./scripts/setup.sh; fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >/dev/null
# The page is served by the same loopback server as the promotion site.
if [ "$web" = 1 ]; then
  targets=(promo_server)
else
  targets=(goo)
  [ -n "${GOO_NO_PROMO_SERVER:-}" ] || targets+=(promo_server)
fi
cmake --build --preset release -j "$jobs" --target "${targets[@]}"
if [ -z "${GOO_NO_PROMO_SERVER:-}" ]; then
  ./build/release/tools/promo_server --folder tools/promo_server/sample --port 8642 >/dev/null 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null || true' EXIT
fi

if [ "$web" = 1 ]; then
  bash scripts/web.sh --no-setup
  shown=$host
  [ "$host" = 0.0.0.0 ] && shown=$(hostname -I 2>/dev/null | awk '{print $1}')
  echo "[run] the game is served at http://${shown:-$host}:$port/ (Ctrl-C stops it)"
  if [ "$host" != 127.0.0.1 ] && [ "$host" != localhost ]; then
    echo "[run] from another device: the game plays, but the promotion server stays on this machine's"
    echo "[run] loopback (no card, no ads there), and a browser keeps an offline copy and offers to"
    echo "[run] install the game only from https or from its own machine"
  fi
  ./build/release/tools/promo_server --folder build/web --host "$host" --port "$port"
  exit 0
fi
# The game starts at build index 0 (consent and splash, then the menu) unless --scene says otherwise.
./build/release/src/goo "$@"
