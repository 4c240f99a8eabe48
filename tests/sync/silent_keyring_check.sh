#!/bin/sh
# The window beside a Secret Service that does not answer (tests/sync/silent_keyring.py on the
# private session bus and X server this runs on: dbus-run-session, xvfb-run).
#
# 1. The program people run: `vantor`, with syncing set up against a loopback WebDAV folder and
#    its app password kept in the keyring alone, syncs at start and asks the keyring, which holds
#    the call. While it holds it, keys are sent to the window as a keyboard sends them (XTEST),
#    and each is seen handled: the window's title names the overlay showing. Only then is the
#    keyring let answer, and the window's first sync comes to a good end with its password: so
#    the look-up was still waiting at the presses (one that had given up would have found no
#    password, there being no password file, and said so).
# 2. The test program's SilentKeyring cases: after the keyring's short time, the password file.
#
# No step waits for a length of time: each waits, bounded, for the thing it needs.
# usage: silent_keyring_check.sh VANTOR TEST_PROGRAM SOURCE_DIR
set -eu
vantor="$1"
program="$2"
src="$3"
d=$(mktemp -d)
chmod 755 "$d"  # as root the server's workers run as nobody and must reach the folder it serves
keyring=
app=
cleanup() {
  if [ -n "$app" ]; then kill -TERM "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
  [ -z "$keyring" ] || kill "$keyring" 2>/dev/null || true
  bash "$src/tests/sync/webdav-server.sh" stop "$d/server" >/dev/null 2>&1 || true
  rm -rf "$d"
}
trap cleanup EXIT
fail() {
  echo "silent_keyring_check: $*" >&2
  if [ -f "$d/calls" ]; then
    echo "the keyring's log:" >&2
    cat "$d/calls" >&2
  fi
  exit 1
}
# Waits, bounded (a minute), until the command $2... succeeds; $1 says for what.
await() {
  what="$1"
  shift
  for _ in $(seq 600); do
    "$@" && return 0
    [ -z "$app" ] || kill -0 "$app" 2>/dev/null || fail "the app ended waiting for $what"
    sleep 0.1
  done
  fail "waited for $what"
}
# Starts the stand-in keyring: its log $1, and the password file $2 to answer with at SIGUSR1.
start_keyring() {
  /usr/bin/python3 -u "$src/tests/sync/silent_keyring.py" "$@" >"$d/ready" 2>&1 &
  keyring=$!
  await "the stand-in keyring" grep -q ready "$d/ready"
}

# The folder, and two devices set up without a keyring (the command line without a bus): the
# second brings a phone's days to the folder; the first then loses its password file, so that
# its password is in the keyring alone.
password='app-secret-1'
port=$(printf '%s' "$password" | bash "$src/tests/sync/webdav-server.sh" start "$d/server" alice)
url="http://127.0.0.1:$port/dav/"
set_up() {
  printf '%s\n' "$password" | env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR= \
    "$vantor" --data-dir "$1" --sync-to "$url" --sync-user alice >/dev/null ||
    fail "syncing could not be set up in $1"
}
set_up "$d/window"
rm "$d/window/sync-password"
mkdir -m 700 "$d/phone"
cp "$src/tests/data/backup/phone.ini" "$d/phone/savedata.ini"
set_up "$d/phone"
printf '%s\n' "$password" >"$d/password"
start_keyring "$d/calls" "$d/password"

unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
export SDL_AUDIODRIVER=dummy
"$vantor" --data-dir "$d/window" >"$d/app.out" 2>&1 &
app=$!
await "the window's sync to ask the keyring" grep -q '^call' "$d/calls"
# The window once it is mapped: it has its name before, and an unmapped window cannot take the
# focus.
window_named() {
  window=$(xdotool search --onlyvisible --name "Vantor Chest Workout" 2>/dev/null | head -n 1) &&
    [ -n "$window" ]
}
await "the window" window_named
xdotool windowfocus --sync "$window"
titled() { [ "$(xdotool getwindowname "$window")" = "$1" ]; }
suffix=" - Vantor Chest Workout"
# The house advert comes by itself at the start: Escape closes it, then F3 opens the progress
# view.
await "the advert" titled "Advert$suffix"
xdotool key Escape
await "the advert to close" titled "Vantor Chest Workout"
xdotool key F3
await "the progress view to open" titled "Your progress$suffix"
! grep -q '^answering' "$d/calls" || fail "the keyring answered before the presses were handled"
kill -USR1 "$keyring"

# The phone's days come with the sync that the keyring's answer let run.
await "the window's sync" grep -qsx 'Total=124' "$d/window/savedata.ini"
first=$(grep -m 1 '^vantor: sync: ' "$d/app.out" || true)
case "$first" in
  *Synced*) ;;
  *"did not answer in time"*)
    fail "the keyring's time ran out before the window had handled the presses: $first" ;;
  *) fail "the window's first sync said: $first" ;;
esac
[ ! -e "$d/window/sync-password" ] || fail "a password file appeared"
kill -TERM "$app"
wait "$app" || fail "the app did not end well: $(cat "$d/app.out")"
app=
kill "$keyring"
wait "$keyring" 2>/dev/null || true
echo "silent_keyring_check: the window handled two presses while the keyring held its look-up"

start_keyring "$d/silent"
VANTOR_SILENT_KEYRING_LOG="$d/silent" "$program" --gtest_filter='SilentKeyring.*'
