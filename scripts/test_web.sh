#!/usr/bin/env bash
# Builds the web page (scripts/web.sh, which takes the same options) and plays it in a real
# browser: Debian's chromium, headless, emulating a phone, driven by tests/web/browser_test.mjs
# (playwright-core, installed by npm into tests/web/node_modules). Screenshots and the page's logs
# go to build/web-test/.
# Usage: scripts/test_web.sh [--no-setup]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/web.sh "$@"
echo "[test-web] installing the browser driver (tests/web/package-lock.json)"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
echo "[test-web] playing the page in chromium"
node tests/web/browser_test.mjs
