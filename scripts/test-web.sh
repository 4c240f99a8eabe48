#!/usr/bin/env bash
# The checks of the app in the browser: installs what is missing, builds the wasm build (the app,
# vantor-sim and every test program) and the native programs it is compared with, then runs
#   - the whole test suite in wasm under node (ctest; the tests that need fork are left out),
#   - tests/web under node's test runner: the wasm build against the native one (vantor-sim
#     output and data folders, the real-number table), the page's arithmetic, and the browser
#     checks in Debian's chromium through puppeteer-core (a training day by taps, reload,
#     offline, a second tab, installability, killed browsers never tearing the save file, the
#     picture through resizes and a lost context, updates from caching hosts, the page framed,
#     the site served compressed).
# Screenshots of every screen land in build/web/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

bash scripts/run-web.sh --build
export NODE_PATH=/usr/share/nodejs
echo "== build the wasm programs and tests"
cmake --build --preset web -j"$jobs"

echo "== build the native programs the wasm build is held to (and the desktop app it syncs with)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs" --target vantor-sim real_text_table vantor

# Both parts run whatever the other's outcome; either failing fails the run.
status=0
echo "== the test suite in wasm under node"
ctest --test-dir build/web --output-on-failure -j"$jobs" || status=1

echo "== the browser and wasm checks"
(cd tests/web && { [ -d node_modules/puppeteer-core ] && npm ls --silent >/dev/null 2>&1 || npm ci --no-audit --no-fund --ignore-scripts; })
VANTOR_NATIVE_BUILD="$PWD/build/dev" VANTOR_WEB_BUILD="$PWD/build/web" \
  node --test --test-concurrency=1 tests/web/ || status=1
exit "$status"
