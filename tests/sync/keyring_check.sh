#!/bin/sh
# The sync's app password in a Secret Service keyring: a gnome-keyring of the check's own on the
# private session bus this runs on (dbus-run-session), a WebDAV folder on loopback. The password
# is kept in the keyring and in no file, a later sync finds it there, and --sync-stop forgets it.
# usage: keyring_check.sh VANTOR SOURCE_DIR
set -eu
program="$1"
src="$2"
d=$(mktemp -d)
chmod 755 "$d"  # as root the server's workers run as nobody and must reach the folder it serves
trap 'bash "$src/tests/sync/webdav-server.sh" stop "$d/server" >/dev/null 2>&1 || true; rm -rf "$d"' EXIT
fail() { echo "keyring_check: $*" >&2; exit 1; }

export XDG_DATA_HOME="$d/xdg" XDG_RUNTIME_DIR="$d/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The login collection is made and unlocked with a word of this check's own.
printf 'unlock-word' | gnome-keyring-daemon --unlock --components=secrets >/dev/null

port=$(printf 'app-secret-1' | bash "$src/tests/sync/webdav-server.sh" start "$d/server" alice)
url="http://127.0.0.1:$port/dav/"
said=$(printf 'app-secret-1\n' | "$program" --data-dir "$d/data" --sync-to "$url" --sync-user alice)
echo "$said" | grep -q "in the keyring" || fail "not said to be in the keyring: $said"
[ ! -e "$d/data/sync-password" ] || fail "the password went to a file though a keyring was there"
secret-tool search --all folder "$url" 2>&1 | grep -q 'secret = app-secret-1' ||
  fail "the keyring does not hold the password"
"$program" --data-dir "$d/data" --sync >/dev/null || fail "a later sync did not find the password"
"$program" --data-dir "$d/data" --sync-stop >/dev/null
if secret-tool search --all folder "$url" 2>&1 | grep -q 'secret'; then
  fail "the keyring still holds the password after --sync-stop"
fi
if grep -r -q 'app-secret-1' "$d/data"; then fail "the password is in the data folder"; fi
echo "keyring_check: kept in the keyring, used, and forgotten"
