#!/usr/bin/env bash
# The checks of the app in the browser: installs what is missing, builds the wasm build (the app,
# vantor-sim and every test program) and the native programs it is compared with, then runs
#   - the whole test suite in wasm under node (ctest; the tests that need fork are left out),
#   - tests/web under node's test runner: the wasm build against the native one (vantor-sim
#     output and data folders, the real-number table), the page's arithmetic, and the browser
#     checks in Debian's chromium through puppeteer-core (a training day by taps, reload,
#     offline, a second tab, installability, killed browsers never tearing the save file, the
#     picture through resizes and a lost context, updates from caching hosts, the page framed,
#     the site served compressed). Each file of checks starts its own servers on free ports,
#     its own browsers with fresh profiles and its own data folders, so the files run side by
#     side (WEB_CHECKS_AT_ONCE of them, 4 unless set).
# Each stage prints one line and keeps all it printed in build/logs/ (scripts/stage.sh).
# Screenshots of every screen land in build/web/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/stage.sh
jobs="${JOBS:-$(nproc)}"  # JOBS=N builds and tests N at a time
at_once="${WEB_CHECKS_AT_ONCE:-4}"
export NODE_PATH=/usr/share/nodejs
export PYTHONDONTWRITEBYTECODE=1  # the Orca check imports a module of tests/window

stage build "web: build the app (build/web/dist)" bash scripts/run-web.sh --build
stage build "web: build the wasm programs and tests" cmake --build --preset web -j"$jobs"
native() {
  cmake --preset dev
  cmake --build --preset dev -j"$jobs" --target vantor-sim real_text_table vantor vantor-shot
}
stage build "web: build the native programs compared" native

# Both parts run whatever the other's outcome; either failing fails the run.
status=0
stage ctest "web: the test suite in wasm under node" \
  ctest --test-dir build/web --output-on-failure -j"$jobs" || status=1

checks() {
  (cd tests/web && { [ -d node_modules/puppeteer-core ] && npm ls --silent >/dev/null 2>&1 ||
                     npm ci --no-audit --no-fund --ignore-scripts; })
  VANTOR_NATIVE_BUILD="$PWD/build/dev" VANTOR_WEB_BUILD="$PWD/build/web" \
    node --test --test-reporter=spec --test-concurrency="$at_once" tests/web/
}
stage node "web: the browser and wasm checks" checks || status=1
exit "$status"
