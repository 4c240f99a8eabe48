#!/bin/sh
# Called back on the day, as a desktop session runs the package: the autostart entry of the
# package in ROOT (/ once installed, or where its files were unpacked) is found and its command
# started as a session starts it at login, beside a stand-in notification service on the private
# session bus this runs in (tests/window/notification_service.py), with the clock moved by libfaketime.
#   1. A training day in the window at a clock T, by keyboard (tests/window/keyboard_day.sh),
#      with no waiter started, so that the reminder waits in the file.
#   2. Login at just before T + 2 days: the autostart command's waiter shows the notification
#      within a minute, with the title, a saying and the data, once; closed, it ends; the app
#      started afterwards shows it no second time.
#   3. A copy of that folder, opened with --data-dir an hour after the fire time while the
#      notification service is not there yet: the app starts a waiter, which shows the reminder
#      once the service comes, once; a click on it opens the app; the folder is noted for the
#      waiter started at login.
#   4. Another copy, a folder the app noted: the next login's waiter starts one for it, which
#      shows its reminder.
#   5. Another copy opened with --reminders off: nothing is shown, no waiter runs.
# Run inside dbus-run-session and xvfb-run.
# usage: called_back.sh ROOT SOURCE_DIR
set -eu
root=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
py=/usr/bin/python3  # Debian's, with python3-dbus
fail() { echo "called_back: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantor-called-back-XXXXXX")
service=
apps=
cleanup() {
  set +e
  for p in $apps; do kill -TERM "$p" 2>/dev/null || true; done
  [ -n "$service" ] && kill "$service" 2>/dev/null && wait "$service" 2>/dev/null
  # A waiter still running ends when its data folder goes.
  rm -rf "$work"
}
trap cleanup EXIT

entry=$(grep -l -- '--wait-reminders' "$root"/etc/xdg/autostart/*.desktop 2>/dev/null | head -n 1) ||
  true
[ -n "$entry" ] || fail "no autostart entry in $root/etc/xdg/autostart"
command_line=$(sed -n 's/^Exec=//p' "$entry")
try=$(sed -n 's/^TryExec=//p' "$entry")
export PATH="$root/usr/bin:/usr/bin:/bin"
command -v "$try" >/dev/null || fail "TryExec=$try is not on the PATH"
faketime_lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || fail "no libfaketime (Debian's faketime)"

export HOME="$work/home" XDG_DATA_HOME="$work/share" XDG_CONFIG_HOME="$work/config"
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
export SDL_AUDIODRIVER=dummy
mkdir -p "$HOME"
unset VANTOR_NO_WAITER
own="$XDG_DATA_HOME/Vantor/ChestWorkout"
log="$work/notifications.jsonl"
: >"$log"

# The environment of a program whose clock starts at FAKETIME ("@YYYY-MM-DD HH:MM:SS"), run
# as `env $faked FAKETIME=... PROGRAM` so that the process started is the program itself.
faked="LD_PRELOAD=$faketime_lib FAKETIME_DONT_FAKE_MONOTONIC=1"
count() { wc -l <"$log"; }
start_service() {
  "$py" "$source_dir/tests/window/notification_service.py" "$log" >"$work/ready" 2>"$work/service.err" &
  service=$!
  for _ in $(seq 300); do
    grep -q ready "$work/ready" 2>/dev/null && return 0
    kill -0 "$service" 2>/dev/null || fail "the stand-in service did not start: $(cat "$work/service.err")"
    sleep 0.1
  done
  fail "the stand-in service did not start"
}
stop_service() {
  kill "$service" && wait "$service" 2>/dev/null || true
  service=
}
# act ID ACTION: the person clicks ("default") or closes ("close") notification ID.
act() {
  dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
    /org/freedesktop/Notifications com.example.VantorCheck.Act "uint32:$1" "string:$2"
}
# Waits up to $1 seconds until the log has $2 lines.
await_count() {
  for _ in $(seq $(($1 * 10))); do
    [ "$(count)" -ge "$2" ] && return 0
    sleep 0.1
  done
  fail "waited $1 s for notification $2; the log has $(count): $(cat "$log")"
}
# Whether a waiter holds FOLDER's waiter lock now (an open file description lock).
waiter_runs() {
  "$py" - "$1/waiter.lock" <<'PY'
import fcntl, os, struct, sys
try:
    fd = os.open(sys.argv[1], os.O_RDWR)
except OSError:
    sys.exit(1)
F_OFD_GETLK = 36
lock = struct.pack("hhqqi", fcntl.F_WRLCK, 0, 0, 0, 0)
kind = struct.unpack("hhqqi", fcntl.fcntl(fd, F_OFD_GETLK, lock))[0]
sys.exit(0 if kind != fcntl.F_UNLCK else 1)
PY
}
# Waits up to $2 seconds while a waiter holds folder $1.
await_no_waiter() {
  for _ in $(seq $(($2 * 10))); do
    waiter_runs "$1" || return 0
    sleep 0.1
  done
  fail "the waiter of $1 still runs"
}
# A field of the last notification.
last() {
  tail -n 1 "$log" | "$py" -c "import json,sys; n=json.load(sys.stdin); print($1)"
}
# Starts the app in the background (its pid in $app), with the clock at $1 and the
# environment's assignments in $2 ("" for none).
open_app() {
  clock=$1
  assignments=$2
  shift 2
  # shellcheck disable=SC2086
  env $faked FAKETIME="@$clock" $assignments "$@" 2>>"$work/app.err" &
  app=$!
  apps="$apps $app"
}
close_app() {
  kill -TERM "$app"
  wait "$app" 2>/dev/null || true
}
# Waits up to 30 s for the app on folder $1 to hold its lock, then lets it run 2 s more.
let_app_look() {
  for _ in $(seq 300); do
    [ -e "$1/lock" ] && break
    kill -0 "$app" 2>/dev/null || fail "the app ended: $(cat "$work/app.err")"
    sleep 0.1
  done
  [ -e "$1/lock" ] || fail "the app did not start on $1"
  sleep 2
}
# The fire time of the training day's reminder (read from its file once it is there) moved by
# $1 seconds, as local "YYYY-MM-DD HH:MM:SS".
fire_time() {
  "$py" - "$work/fire" "$1" <<'PY'
import datetime, sys
days = float(open(sys.argv[1]).read())
moment = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=days)
print((moment + datetime.timedelta(seconds=int(sys.argv[2]))).strftime("%Y-%m-%d %H:%M:%S"))
PY
}

echo "-- a training day at a clock T, in the window"
T="2026-03-05 07:30:00"
cat >"$work/trainer" <<TRAINER
#!/bin/sh
exec env $faked FAKETIME="@$T" VANTOR_NO_WAITER=1 vantor "\$@"
TRAINER
chmod +x "$work/trainer"
sh "$source_dir/tests/window/keyboard_day.sh" "$work/trainer" "$work/trained" >/dev/null ||
  fail "no training day"
grep -q '"data":"daily_reward"' "$work/trained/reminders.jsonl" ||
  fail "no reminder scheduled: $(cat "$work/trained/reminders.jsonl")"
"$py" -c 'import json, sys; print(json.loads(open(sys.argv[1]).readline())["fireTime"])' \
  "$work/trained/reminders.jsonl" >"$work/fire"
fire=$(fire_time 0)
case "$fire" in 2026-03-07\ 07:3*) ;; *) fail "the reminder is due at $fire, not two days on" ;; esac
mkdir -p "$(dirname "$own")"
cp -a "$work/trained" "$work/b"
cp -a "$work/trained" "$work/c"
cp -a "$work/trained" "$work/d"
mv "$work/trained" "$own"

echo "-- login just before T + 2 days: the autostart entry's command, as the session runs it"
start_service
# The desktop entry's Exec: a program and its arguments, no shell (none of ours needs quoting).
# shellcheck disable=SC2086
set -- $command_line
# shellcheck disable=SC2086
env $faked FAKETIME="@$(fire_time -20)" "$@" 2>"$work/login.err" &
login=$!
sleep 8
[ "$(count)" -eq 0 ] || fail "shown before its time: $(cat "$log")"
await_count 60 1
[ "$(last 'n["summary"]')" = "Time to Workout!" ] || fail "title: $(tail -n 1 "$log")"
[ "$(last 'n["hints"].get("x-vantor-data")')" = daily_reward ] || fail "data: $(tail -n 1 "$log")"
# One of the sayings, as the app's source has them.
last 'n["body"]' | "$py" -c '
import re, sys
body = sys.stdin.read().rstrip("\n")
source = open(sys.argv[1], encoding="utf-8").read()
sayings = [s.encode().decode("unicode_escape") for s in re.findall(r"^    \"(.*)\",$", source, re.M)]
sys.exit(0 if len(sayings) == 16 and body in sayings else 1)' "$source_dir/training/sayings.cpp" ||
  fail "not a saying: $(last 'n["body"]')"
sleep 3
[ "$(count)" -eq 1 ] || fail "shown more than once: $(cat "$log")"
waiter_runs "$own" || fail "the waiter ended while its notification showed"
act "$(last 'n["id"]')" close
await_no_waiter "$own" 10
wait "$login" || fail "the waiter ended badly: $(cat "$work/login.err")"
grep -q '"shown"' "$own/reminders.jsonl" || fail "not recorded as shown"

echo "-- the app started afterwards shows it no second time"
open_app "$(fire_time 120)" "VANTOR_NO_WAITER=1 SDL_VIDEODRIVER=dummy" vantor
let_app_look "$own"
close_app
[ "$(count)" -eq 1 ] || fail "the app showed it again: $(cat "$log")"

echo "-- a reminder that fell due while no waiter ran, the service not there yet"
stop_service
open_app "$(fire_time 3600)" "" vantor --data-dir "$work/b"
let_app_look "$work/b"
close_app
waiter_runs "$work/b" || fail "the app started no waiter: $(cat "$work/app.err")"
[ "$(count)" -eq 1 ] || fail "shown without a service"
grep -qF "\"$work/b\"" "$own/waiter-folders.jsonl" || fail "the folder is not noted for the login"
start_service
await_count 30 2
sleep 2
[ "$(count)" -eq 2 ] || fail "shown more than once: $(cat "$log")"
# A click opens the app on that folder.
act "$(last 'n["id"]')" default
for _ in $(seq 300); do
  window=$(xdotool search --name "Vantor Chest Workout" 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the click opened no app: $(cat "$work/app.err")"
opened=$(xdotool getwindowpid "$window")
apps="$apps $opened"
[ -e "$work/b/lock" ] || fail "the app opened on another folder"
kill -TERM "$opened"
await_no_waiter "$work/b" 10

echo "-- the next login looks after the other folders the app noted"
printf '"%s"\n' "$work/d" >>"$own/waiter-folders.jsonl"
# shellcheck disable=SC2086
env $faked FAKETIME="@$(fire_time 7200)" "$@" 2>>"$work/login.err" ||
  fail "the login's waiter ended badly: $(cat "$work/login.err")"
await_count 30 3
act "$(last 'n["id"]')" close
await_no_waiter "$work/d" 10
[ "$(count)" -eq 3 ] || fail "shown more than once: $(cat "$log")"
# shellcheck disable=SC2086
env $faked FAKETIME="@$(fire_time 9000)" "$@" 2>>"$work/login.err"  # a later login
! grep -qF "\"$work/d\"" "$own/waiter-folders.jsonl" || fail "a folder with nothing left is still noted"

echo "-- with the switch off, none"
open_app "$(fire_time 3600)" "" vantor --data-dir "$work/c" --reminders off
let_app_look "$work/c"
close_app
! waiter_runs "$work/c" || fail "a waiter runs with reminders off"
[ "$(count)" -eq 3 ] || fail "shown with reminders off: $(cat "$log")"
grep -q '"reminders":false' "$work/c/preferences.json" || fail "the switch is not kept"
echo "called_back: the reminder reached the person on the day, once"
