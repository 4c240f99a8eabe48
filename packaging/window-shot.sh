#!/usr/bin/env bash
# Starts PROGRAM on the X display in $DISPLAY, waits for its window, saves a picture of the
# window with xwd, then closes the app as the desktop would (SIGTERM becomes SDL's quit event)
# and exits with the app's own status. Run it under xvfb-run.
# usage: packaging/window-shot.sh PROGRAM OUT.xwd
set -euo pipefail
program="$1"
out="$2"
title="Vantor Chest Workout"

"$program" &
app=$!
# The window is found by the name every title of it ends with (it names the screen or overlay
# showing, "Advert - Vantor Chest Workout" say), then taken by its id.
window_id() {
  xwininfo -root -tree 2>/dev/null | awk -v t="$title" 'index($0, "\"" t "\"") || index($0, " - " t "\"") { print $1; exit }'
}
id=
for _ in $(seq 100); do
  id=$(window_id)
  [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" && break
  kill -0 "$app" 2>/dev/null || { wait "$app" || true; echo "window-shot: $program ended before its window showed" >&2; exit 1; }
  sleep 0.2
done
# A second of frames (30 at the app's beat): the screen, or the house interstitial over it.
sleep 1
if [ -z "$id" ] || ! xwd -silent -id "$id" -out "$out"; then
  kill -TERM "$app" 2>/dev/null || true
  wait "$app" || true
  echo "window-shot: no window named \"$title\"" >&2
  exit 1
fi
kill -TERM "$app"
wait "$app"
