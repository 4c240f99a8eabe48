#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the app, the tests and the release checks need, when
# any is missing (through sudo when not run as root).
set -euo pipefail

packages=(
  # build and tests
  build-essential cmake pkg-config clang libclang-rt-14-dev clang-format
  # LLVM's linker: the window's start code placed side by side (desktop/first_frame.order)
  lld
  libgtest-dev libgmock-dev libbenchmark-dev locales-all
  # the window app
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev fonts-dejavu-core libnotify-dev
  # the command line, data formats and storage
  libcli11-dev nlohmann-json3-dev libsqlite3-dev
  # reals as text (header-only): reading and writing
  libfast-float-dev libfmt-dev
  # the sync: libcurl and the Secret Service keyring; its checks run Apache's WebDAV on loopback (the server alone, no service)
  libcurl4-openssl-dev libsecret-1-dev apache2-bin apache2-utils gnome-keyring libsecret-tools
  # and nginx (its dav module with dav-ext) and lighttpd (mod_webdav), started by the checks alone
  nginx libnginx-mod-http-dav-ext lighttpd lighttpd-mod-webdav
  # the browser build and its checks (binaryen's wasm-split, a dependency of emscripten, and
  # llvm's llvm-cxxfilt split the wasm in two; pngquant makes the launcher icons' PNGs small)
  emscripten binaryen llvm esbuild chromium fonttools python3-brotli pngquant
  # the desktop release: icons, validators, the .deb, the packaged app under Xvfb and its picture
  librsvg2-bin desktop-file-utils appstream dpkg-dev xvfb xauth x11-utils x11-apps python3
  # the manual page from vantor --help, and Debian's checker of the .deb
  help2man lintian man-db
  # the keyboard-only training day in the window (keys sent to it under Xvfb); the window on the
  # desktop's accessibility bus (atk and its bridge) and its check over AT-SPI
  xdotool libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus-daemon python3-pyatspi
  # the window's notification check: a stand-in notification service on a private session bus;
  # the reminder waiter speaks D-Bus through libdbus
  dbus python3-dbus python3-gi libdbus-1-dev
  # the window's file dialog through the desktop portal (GIO's headers; the library is loaded
  # when a file is first asked for), checked with a stand-in portal on a private bus
  libglib2.0-dev
  # the reminders' checks: the calendar event read back, the clock moved days on
  python3-icalendar faketime
  # a real screen reader over the window in the checks: Orca and its speech server
  orca speech-dispatcher
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
