#!/usr/bin/env bash
# Installs what is missing, builds the desktop app (the dev preset: RelWithDebInfo, warnings as
# errors) and starts it; arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target vantor
exec ./build/dev/vantor "$@"
