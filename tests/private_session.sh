#!/bin/sh
# Runs a command on a session bus of its own (dbus-run-session) with a runtime folder of its own
# (XDG_RUNTIME_DIR, 0700, in TMPDIR, removed at the end). The accessibility bus that the session
# starts for the window's bridge puts its socket in that folder; without one of its own, every
# session's accessibility bus takes ~/.cache/at-spi/bus, and checks that run at once connect to
# each other's bus or find it gone.
# usage: private_session.sh COMMAND [ARG...]
set -eu
runtime=$(mktemp -d "${TMPDIR:-/tmp}/run.XXXXXX")
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
status=0
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$@" || status=$?
exit "$status"
