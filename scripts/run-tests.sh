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
# CI runs it with CI=true, which installs the .deb with apt-get and removes it again; elsewhere
# the .deb's files are unpacked into a temporary folder instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software

echo "== dev: build and test (RelWithDebInfo)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

echo "== release-check: build and test (Release, warnings as errors)"
cmake --preset release-check >/dev/null
cmake --build --preset release-check -j"$jobs"
ctest --preset release-check -j"$jobs"

echo "== release-check: install, launcher, metainfo, .deb, lintian and the packaged app"
bash packaging/check-package.sh build/release-check

echo "== fuzz: the save-file reader for 60 s"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs" --target run_fuzz_save_reader

echo "== asan: build and test (address + undefined sanitizers)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

if [ -f scripts/test-web.sh ]; then
  echo "== web: the browser build and its checks"
  bash scripts/test-web.sh
fi
echo "== all tests passed"
