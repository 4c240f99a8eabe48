#!/usr/bin/env bash
# Installs what is missing, builds the desktop app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target vantor
exec ./build/release/vantor "$@"
