#!/bin/sh
# The window's syncs beside a Secret Service that never answers (tests/sync/silent_keyring.py on
# the private session bus this runs on, dbus-run-session): the test program's
# SilentKeyring cases, which need that bus, run here.
# usage: silent_keyring_check.sh TEST_PROGRAM SOURCE_DIR
set -eu
program="$1"
src="$2"
d=$(mktemp -d)
trap 'kill "$keyring" 2>/dev/null || true; rm -rf "$d"' EXIT
/usr/bin/python3 -u "$src/tests/sync/silent_keyring.py" "$d/calls" >"$d/ready" 2>&1 &
keyring=$!
# Bounded: the stand-in holds its name within a few seconds.
for _ in $(seq 100); do
  grep -q ready "$d/ready" 2>/dev/null && break
  kill -0 "$keyring" 2>/dev/null || { cat "$d/ready" >&2; exit 1; }
  sleep 0.05
done
grep -q ready "$d/ready" || { echo "silent_keyring_check: the stand-in did not start" >&2; exit 1; }
VANTOR_SILENT_KEYRING_LOG="$d/calls" "$program" --gtest_filter='SilentKeyring.*'
