#!/bin/sh
# The open window brought to the front by a second start on its data folder, on a private X
# server and session bus with the stand-in notification service (notification_service.py):
#   1. The window open on the default data folder with a reminder due, another window over it:
#      the app's waiter shows the reminder, and a click on it (which starts the app again) brings
#      the open window above the other one; no second window opens.
#   2. The other window over it again: the app started as the launcher starts it ends at once
#      with status 0, saying nothing, the open window comes above, and the data folder's files
#      are as they were.
#   3. A start with a switch, which the open window would not take, says that the app is already
#      running and ends with status 1.
#   4. Closed, the window leaves no socket behind.
# Run inside dbus-run-session and xvfb-run.
# usage: front_door.sh PROGRAM SOURCE_DIR
set -eu
program="$1"
source_dir="$2"
py=/usr/bin/python3  # Debian's, with python3-dbus
fail() { echo "front_door: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-front-door-XXXXXX")
service=
app=
cover=
cleanup() {
  set +e
  [ -n "$cover" ] && kill "$cover" 2>/dev/null
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null
  rm -rf "$work"  # the waiter ends when its data folder goes
}
trap cleanup EXIT

export HOME="$work/home" XDG_DATA_HOME="$work/share" XDG_CONFIG_HOME="$work/config"
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER VANTOR_NO_WAITER
export SDL_AUDIODRIVER=dummy
data="$XDG_DATA_HOME/Vantor/ChestWorkout"
mkdir -p "$HOME" "$data"
log="$work/notifications.jsonl"
: >"$log"

# A reminder that fell due an hour ago (the app's day count, from 1899-12-30 local time).
"$py" - "$data/reminders.jsonl" <<'PY'
import datetime, json, sys
due = datetime.datetime.now() - datetime.timedelta(hours=1) - datetime.datetime(1899, 12, 30)
line = {"id": "r00000000000000a1", "fireTime": due / datetime.timedelta(days=1),
        "title": "Time to Workout!", "message": "A saying", "data": "daily_reward"}
open(sys.argv[1], "w").write(json.dumps(line) + "\n")
PY

"$py" "$source_dir/tests/window/notification_service.py" "$log" >"$work/ready" 2>"$work/service.err" &
service=$!
for _ in $(seq 300); do
  grep -q ready "$work/ready" 2>/dev/null && break
  kill -0 "$service" 2>/dev/null || fail "the stand-in service did not start: $(cat "$work/service.err")"
  sleep 0.1
done

"$program" 2>"$work/app.err" &
app=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --name "Vantor Chest Workout" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || fail "the app ended: $(cat "$work/app.err")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
xlogo -geometry 1000x1200+0+0 2>/dev/null &
cover=$!
other=
for _ in $(seq 300); do
  other=$(xdotool search --name '^xlogo$' 2>/dev/null | head -n 1) || true
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "no other window"

# Whether window $1 lies above window $2 (xwininfo lists the root's children top first).
above() {
  xwininfo -root -children | "$py" -c '
import sys
order = [int(line.split()[0], 16) for line in sys.stdin if line.strip().startswith("0x")]
sys.exit(0 if order.index(int(sys.argv[1])) < order.index(int(sys.argv[2])) else 1)' "$1" "$2"
}
# The data folder's entries and the app's files in it.
folder() {
  ls -la --time-style=full-iso "$data"
  for f in "$data"/*; do [ -f "$f" ] && cat "$f"; done
  true
}
# Waits up to 10 s for the app's window to come above the other one.
await_front() {
  for _ in $(seq 100); do
    above "$window" "$other" && return 0
    sleep 0.1
  done
  fail "$1: the open window did not come to the front"
}
cover() {
  xdotool windowraise "$other"
  for _ in $(seq 100); do
    above "$other" "$window" && return 0
    sleep 0.1
  done
  fail "the other window does not cover the app's"
}
windows() { xdotool search --name "Vantor Chest Workout" 2>/dev/null | wc -l; }

echo "-- a click on the reminder, with the window open under another one"
cover
for _ in $(seq 300); do
  [ -s "$log" ] && break
  sleep 0.1
done
[ -s "$log" ] || fail "no reminder shown: $(cat "$work/app.err")"
id=$("$py" -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["id"])' "$log")
dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
  /org/freedesktop/Notifications com.example.VantorCheck.Act "uint32:$id" string:default
await_front "the click"
sleep 1
[ "$(windows)" -eq 1 ] || fail "the click opened a second window"

echo "-- a second start, as the launcher makes it"
cover
before=$(folder)
rc=0
timeout 10 "$program" >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -eq 0 ] || fail "the second start ended with status $rc: $(cat "$work/err")"
[ ! -s "$work/out" ] && [ ! -s "$work/err" ] || fail "the second start said: $(cat "$work/out" "$work/err")"
await_front "the second start"
after=$(folder)
[ "$before" = "$after" ] || fail "the second start changed the data folder"
[ "$(windows)" -eq 1 ] || fail "a second window opened"

echo "-- a start with a switch the open window would not take"
rc=0
timeout 10 "$program" --rest-cues off >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -eq 1 ] || fail "a start with a switch ended with status $rc"
grep -q 'already running' "$work/err" || fail "a start with a switch said: $(cat "$work/err")"

echo "-- closed, the window leaves no socket"
kill -TERM "$app"
wait "$app" || fail "the app ended badly: $(cat "$work/app.err")"
app=
[ ! -e "$data/window.sock" ] || fail "the socket is left behind"
! grep -q 'already running' "$work/app.err" || fail "a start said the app is running: $(cat "$work/app.err")"
echo "front_door: a second start brought the open window to the front"
