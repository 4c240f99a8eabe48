#!/bin/sh
# called_back.sh on the build in BUILD_DIR, installed as the package installs it into a folder
# of its own (cmake --install with DESTDIR): the same files, the autostart entry among them.
# usage: staged_called_back.sh BUILD_DIR SOURCE_DIR   (inside dbus-run-session and xvfb-run)
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/vantor-staged-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$1" --prefix /usr >/dev/null || exit 1
sh "$2/tests/waiter/called_back.sh" "$root" "$2"
