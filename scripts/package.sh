#!/usr/bin/env bash
# Builds the desktop package from the `release` preset (build/release) and installs it with
# apt-get, through sudo when not run as root: `vantor` on the PATH, its launcher, icon, metainfo
# and manual page. `apt-get remove vantor-chest-workout` takes it away again.
# usage: scripts/package.sh [--no-install]   (--no-install: build the .deb only)
# JOBS=N builds with N jobs instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
install=true
case "${1:-}" in
  "") ;;
  --no-install) install=false ;;
  *) echo "usage: scripts/package.sh [--no-install]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}"
rm -f build/release/vantor-chest-workout_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb="$(ls "$PWD"/build/release/vantor-chest-workout_*.deb)"
echo "built $deb"
$install || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
