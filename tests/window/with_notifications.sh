#!/bin/sh
# Runs a command with the stand-in notification service on the session bus (run this inside
# dbus-run-session and an X server): VANTOR_NOTIFY_LOG names the file where the service writes
# one JSON line per notification it was given (notification_service.py).
# usage: with_notifications.sh COMMAND [ARG...]
set -u
here=$(dirname "$0")
dir=$(mktemp -d "${TMPDIR:-/tmp}/vantor-notify-XXXXXX") || exit 1
trap 'kill "$service" 2>/dev/null; wait "$service" 2>/dev/null; rm -rf "$dir"' EXIT
: >"$dir/log"
# Debian's python3, which has the python3-dbus and python3-gi packages (not whichever is first on PATH).
/usr/bin/python3 "$here/notification_service.py" "$dir/log" >"$dir/ready" 2>"$dir/err" &
service=$!
i=0
until grep -q ready "$dir/ready" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 300 ] || ! kill -0 "$service" 2>/dev/null; then
    echo "the stand-in notification service did not start: $(cat "$dir/err")" >&2
    exit 1
  fi
  sleep 0.1
done
VANTOR_NOTIFY_LOG="$dir/log" "$@"
