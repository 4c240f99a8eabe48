#!/usr/bin/env bash
# Checks the desktop release of a Release build in BUILD_DIR:
#  1. `cmake --install` puts every file where a Linux desktop looks for it; the launcher passes
#     desktop-file-validate and the metainfo `appstreamcli validate --no-net`; the icons have
#     their sizes; every screenshot the metainfo names is one tools/screenshots.sh draws.
#  2. `cpack -G DEB` builds the .deb: its dependencies come from dpkg-shlibdeps, it holds
#     exactly the files `cmake --install` puts, its manual page names every option `vantor
#     --help` does, and lintian reports no error and no warning.
#  3. The packaged app starts under Xvfb, from outside the source tree with a fresh HOME, draws
#     its main menu, keeps its files in that HOME and quits cleanly. Its library of late
#     services loads from where the package put it: the app syncs with a WebDAV folder on
#     loopback and, inside a session bus, speaks to AT-SPI (its main menu read with pyatspi). With CI=true the .deb is
#     installed with apt-get and removed again afterwards; elsewhere its files are unpacked into
#     a temporary folder and the app is started from there, so a developer's system is left
#     alone (the app finds its assets relative to itself either way).
#  4. The reminder waiter: the package's autostart entry (a conffile with TryExec) found and its
#     command run as a session runs it at login, a training day's reminder shown on the day once
#     (tests/waiter/called_back.sh); with CI=true, `apt-get remove` keeps the entry but leaves
#     nothing it would start, and `purge` removes it.
# usage: packaging/check-package.sh BUILD_DIR
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
app_id="$(sed -n 's/^VANTOR_APP_ID:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -n "$app_id" ] || { echo "check-package: $build is not a build of the window app" >&2; exit 1; }
check_image() { python3 "$source_dir/packaging/image_check.py" "$@"; }
fail() { echo "check-package: $*" >&2; exit 1; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# apt-get, its chatter kept for when it fails.
apt_get() {
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" \
    >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; return 1; }
}
package=vantor-chest-workout
installed_package=false
tmp="$(mktemp -d)"
cleanup() {
  if $installed_package; then apt_get purge "$package" || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "-- install into a staging folder"
stage="$tmp/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share="$stage/usr/share"
[ -n "$(find "$stage/usr/lib" -path '*/vantor-chest-workout/libvantor-desktop.so' -type f)" ] ||
  fail "the install has no library of late services"
autostart=etc/xdg/autostart/vantor-chest-workout-reminders.desktop
waiter=usr/libexec/vantor-chest-workout/vantor-waiter
for f in usr/bin/vantor "$waiter" "$autostart" usr/share/man/man1/vantor.1.gz \
  usr/share/doc/vantor-chest-workout/copyright usr/share/doc/vantor-chest-workout/changelog.gz \
  "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" usr/share/vantor-chest-workout/labels.tsv; do
  [ -f "$stage/$f" ] || fail "the install has no /$f"
done
for svg in "$source_dir"/assets/images/*.svg; do
  cmp -s "$svg" "$share/vantor-chest-workout/images/$(basename "$svg")" ||
    fail "the install's assets lack $(basename "$svg")"
done
for size in 48 128 256; do
  check_image png-size "$share/icons/hicolor/${size}x$size/apps/$app_id.png" "$size" "$size"
done

echo "-- validate the launcher and the metainfo"
desktop-file-validate "$share/applications/$app_id.desktop"
desktop-file-validate "$stage/$autostart"
grep -qx 'Exec=vantor --wait-reminders' "$stage/$autostart" || fail "the autostart entry starts something else"
grep -qx 'TryExec=vantor' "$stage/$autostart" || fail "the autostart entry has no TryExec"
# The waiter links none of the window's libraries, nor the sync's.
if ldd "$stage/$waiter" | grep -E 'libSDL2|libcurl|libsecret|libatk' >&2; then
  fail "the reminder waiter links the window's or the sync's libraries"
fi
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml"
bash "$source_dir/tools/screenshots.sh" "$build" "$tmp/screenshots" >/dev/null
check_image screenshots "$share/metainfo/$app_id.metainfo.xml" "$tmp/screenshots"

echo "-- build the .deb"
(cd "$build" && cpack -G DEB -B "$tmp/deb") >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$tmp"/deb/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "$(basename "$deb"): Depends: $depends"
# The late services' libraries are declared through the library that links them.
for needed in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 fonts-dejavu-core \
  libcurl4 libsecret-1-0 libatk1.0-0 libatk-bridge2.0-0; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "the .deb does not depend on $needed"
done
diff <(cd "$stage" && find . -type f | sed 's|^\.||' | sort) \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' | sort) ||
  fail "the .deb holds other files than the install"
[[ "$(dpkg-deb -f "$deb" Recommends)" == *libnotify4* ]] || fail "the .deb does not recommend libnotify4"
dpkg-deb -e "$deb" "$tmp/control"
grep -qx "/$autostart" "$tmp/control/conffiles" || fail "the autostart entry is no conffile"

echo "-- the manual page names every option of vantor --help"
manual="$(LC_ALL=C MANWIDTH=200 man -l "$share/man/man1/vantor.1.gz" 2>"$tmp/man.err")"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man reports errors in the manual page"; }
options="$("$stage/usr/bin/vantor" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)"
[ -n "$options" ] || fail "vantor --help names no option"
for option in $options; do
  grep -q -- "$option" <<<"$manual" || fail "the manual page lacks $option"
done

echo "-- the manual page names every file the app keeps"
# The data folder's files are named once each in the code, as a std::string_view k...FileName
# constant, and the kept copies by their kinds (save/kept_copies.cpp).
kept="$(grep -rhoE 'string_view k[A-Za-z]*FileName = "[^"]+"' "$source_dir"/{files,save,sync,platform,shell} |
          sed 's/.*"\(.*\)"$/\1/'; grep -hoE '"before-[a-z]+"' "$source_dir/save/kept_copies.cpp" |
          tr -d '"')"
[[ "$kept" == *savedata.ini* && "$kept" == *before-reset* ]] || fail "found no file names: $kept"
for name in $kept; do
  grep -qF -- "$name" <<<"$manual" || fail "the manual page's FILES lacks $name"
done

echo "-- lintian"
lintian --fail-on error,warning --display-level '>=warning' "$deb" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log" >&2; fail "lintian reports errors or warnings"; }

if [ "${CI:-}" = "true" ]; then
  echo "-- install the .deb with apt-get"
  # A package left by an interrupted run would make apt-get keep its files: remove it first.
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    apt_get purge "$package"
  fi
  installed_package=true
  apt_get install --no-install-recommends "$deb"
  program=/usr/bin/vantor
else
  echo "-- unpack the .deb (CI=true installs it with apt-get)"
  dpkg-deb -x "$deb" "$tmp/root"
  program="$tmp/root/usr/bin/vantor"
fi

echo "-- start $program under Xvfb"
home="$tmp/home"
mkdir -p "$home" "$tmp/run"
# A clean environment: no display or audio settings of the test run, no XDG folders.
(cd "$tmp/run" && env -i PATH=/usr/bin:/bin HOME="$home" \
  xvfb-run -a -s "-screen 0 800x1000x24" \
  bash "$source_dir/packaging/window-shot.sh" "$program" "$tmp/window.xwd") 2>"$tmp/app.err" ||
  { cat "$tmp/app.err" >&2; fail "the packaged app did not start and quit cleanly"; }
check_image drawn "$tmp/window.xwd" || { cat "$tmp/app.err" >&2; exit 1; }
# The renderer logs every asset and font it cannot find.
if grep -E "no labels.tsv|is missing; drawing a placeholder|no DejaVu Sans" "$tmp/app.err" >&2; then
  fail "the packaged app lacks assets or fonts"
fi
data="$home/.local/share/Vantor/ChestWorkout"
[ "$(stat -c %a "$data" 2>/dev/null)" = 700 ] || fail "the app made no private folder $data"

echo "-- the packaged app syncs with a WebDAV folder (its network in the late services)"
server="$tmp/server"
mkdir -p "$server"
chmod 755 "$tmp"  # as root the server's workers run as nobody and must reach the folder
port=$(printf 'package-secret' | bash "$source_dir/tests/sync/webdav-server.sh" start "$server" alice)
synced=$(printf 'package-secret\n' | env -i PATH=/usr/bin:/bin HOME="$home" \
  "$program" --data-dir "$tmp/sync-data" --sync-to "http://127.0.0.1:$port/dav/" --sync-user alice 2>&1) ||
  { bash "$source_dir/tests/sync/webdav-server.sh" stop "$server" >/dev/null 2>&1 || true;
    fail "the packaged app did not sync: $synced"; }
bash "$source_dir/tests/sync/webdav-server.sh" stop "$server" >/dev/null 2>&1 || true

echo "-- the packaged app speaks to AT-SPI on a session bus"
(cd "$tmp/run" && env -i PATH=/usr/bin:/bin HOME="$home" \
  dbus-run-session -- xvfb-run -a -s "-screen 0 800x1000x24" \
  /usr/bin/python3 "$source_dir/tests/window/atspi_menu.py" "$program") >"$tmp/atspi.log" 2>&1 ||
  { cat "$tmp/atspi.log" >&2; fail "the packaged app is not read over AT-SPI"; }

echo "-- the reminder on the day, through the package's autostart entry"
package_root="$tmp/root"
$installed_package && package_root=/
(cd "$tmp/run" && env -i PATH=/usr/bin:/bin HOME="$home" TMPDIR="$tmp" \
  dbus-run-session -- xvfb-run -a -s "-screen 0 800x1000x24" \
  sh "$source_dir/tests/waiter/called_back.sh" "$package_root" "$source_dir") >"$tmp/called_back.log" 2>&1 ||
  { cat "$tmp/called_back.log" >&2; fail "the reminder did not reach the person on the day"; }
tail -n 1 "$tmp/called_back.log"

if $installed_package; then
  echo "-- remove the package, then purge it"
  apt_get remove "$package"
  [ ! -e /usr/bin/vantor ] || fail "removing the package left /usr/bin/vantor"
  # The conffile stays until the purge, and starts nothing: its TryExec is gone.
  [ -f "/$autostart" ] || fail "removing the package took the autostart entry's conffile"
  ! command -v "$(sed -n 's/^TryExec=//p' "/$autostart")" >/dev/null ||
    fail "the autostart entry's TryExec is still there after the removal"
  apt_get purge "$package"
  installed_package=false
  [ ! -e "/$autostart" ] || fail "purging the package left /$autostart"
fi
echo "the desktop release checks out"
