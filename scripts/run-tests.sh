#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite, one CMake preset
# after another (CMakePresets.json), with warnings as errors throughout:
#   dev      RelWithDebInfo: build, tests;
#   release-check  Release with warnings as errors, in build/release-check (apart from the
#            `release` preset's build/release, so neither rebuilds the other): build, tests,
#            then the desktop release (packaging/check-package.sh: the install, launcher, icon,
#            metainfo and manual page with their validators, the .deb and lintian on it, and
#            the packaged app started under Xvfb);
#   fuzz     a minute of fuzzing the save-file reader (clang, libFuzzer + sanitizers);
#   asan     the tests under AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on);
# and the browser checks (scripts/test-web.sh) when the web build provides them.
# Each stage prints one line (its outcome, its time and its runner's summary) and keeps all it
# printed in build/logs/; a failing stage prints the whole of its failure and ends the run.
# CI runs it with CI=true, which installs the .deb with apt-get and removes it again; elsewhere
# the .deb's files are unpacked into a temporary folder instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/stage.sh
jobs="${JOBS:-$(nproc)}"  # JOBS=N builds and tests N at a time
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software
began=$(date +%s)
echo "Each stage's whole output is kept in $STAGE_LOGS/."

stage plain "setup: Debian packages" bash scripts/install-deps.sh

build() {  # build PRESET [TARGET]
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs" ${2:+--target "$2"}
}

stage build "dev: build (RelWithDebInfo)" build dev
stage ctest "dev: tests" ctest --preset dev -j"$jobs"

stage build "release-check: build (Release)" build release-check
stage ctest "release-check: tests" ctest --preset release-check -j"$jobs"
stage plain "release-check: the package and its checks" \
  bash packaging/check-package.sh build/release-check

stage build "fuzz: build the save-file reader's target" build fuzz fuzz_save_reader
stage fuzz "fuzz: the save-file reader for 60 s" \
  cmake --build --preset fuzz --target run_fuzz_save_reader

stage build "asan: build (address + undefined sanitizers)" build asan
stage ctest "asan: tests" ctest --preset asan -j"$jobs"

if [ -f scripts/test-web.sh ]; then
  bash scripts/test-web.sh
fi
echo "== all tests passed in $(stage_seconds $(($(date +%s) - began)))"
