#!/usr/bin/env bash
# Installs what is missing, builds the web app into build/web/dist/ and serves it on
# http://127.0.0.1:8080 (loopback only).
#   bash scripts/run-web.sh            build and serve (Ctrl-C stops)
#   bash scripts/run-web.sh --build    build only (the browser checks call this)
# PORT=8081 serves on another port.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's emscripten (3.1.6) with node for its tools; fonttools and brotli subset the fonts to
# WOFF2; esbuild bundles the page's modules; rsvg-convert draws the PNG icons and pngquant makes them small; googletest's
# sources build the tests for wasm; chromium runs the browser checks; binaryen's wasm-split and
# llvm's llvm-cxxfilt split the wasm in two (web/split_wasm.py).
packages=(
  cmake make emscripten binaryen llvm esbuild fonttools python3-brotli librsvg2-bin pngquant fonts-dejavu-core googletest
  libcli11-dev nlohmann-json3-dev libfast-float-dev libfmt-dev
  chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from elsewhere than Debian's packages; any will do.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# emscripten's JavaScript tools find their node modules here.
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web --target web_dist -j6

[ "${1:-}" = "--build" ] && exit 0
exec node web/serve.js build/web/dist "${PORT:-8080}"
