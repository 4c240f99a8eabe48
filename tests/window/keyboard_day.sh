#!/bin/sh
# A whole first training day in the window by keyboard alone, on a private X server: the window
# app started on a fresh data folder, keys sent to it as a keyboard sends them (XTEST), and the
# window's title, which names the screen or the overlay showing, telling when a key has acted.
# At the end the save file holds the day. Run under xvfb-run.
# usage: keyboard_day.sh PROGRAM [DATA_DIR]   (DATA_DIR: a new folder to train in, left in place)
set -eu
program="$1"
unset SDL_VIDEODRIVER SDL_RENDER_DRIVER
export SDL_AUDIODRIVER=dummy
d=$(mktemp -d)
app=
cleanup() {
  [ -n "$app" ] && kill -TERM "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$d"
}
trap cleanup EXIT
fail() { echo "keyboard_day: $*" >&2; exit 1; }

data="${2:-$d/data}"
"$program" --data-dir "$data" &
app=$!
suffix=" - Vantor Chest Workout"

# The window once it is mapped: it has its name before, and an unmapped window cannot take the
# focus.
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name "Vantor Chest Workout" 2>/dev/null | head -n 1) &&
    [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || fail "the app ended before its window showed"
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"
title() { xdotool getwindowname "$window"; }

# Waits (up to a minute) for the window's title to be $1.
await() {
  for _ in $(seq 600); do
    [ "$(title)" = "$1" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended waiting for \"$1\""
    sleep 0.1
  done
  fail "waited for \"$1\", the window says \"$(title)\""
}

# Focuses a button with the keys $1 from a new screen's nothing-focused start, then presses
# Enter once, when the screen is armed, and waits for the title to say $2. A screen takes
# presses from its 16th frame, and frames come 30 a second by the clock from the start however
# slowly they run: 0.6 s after its title shows, the screen showing is armed. A second Enter would
# land on the next screen, where a dialog's field (the fitness test's) takes it as OK.
press() {
  xdotool key $1
  sleep 0.6
  xdotool key Return
  for _ in $(seq 600); do
    [ "$(title)" = "$2" ] && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended waiting for \"$2\""
    sleep 0.1
  done
  fail "pressing with \"$1\" did not bring \"$2\"; the window says \"$(title)\""
}

# The house advert comes once, 3 s after the start: closed with Escape before the day begins.
await "Advert$suffix"
xdotool key Escape
await "Vantor Chest Workout"

press Tab "Question$suffix"                # Training: the fitness test asks
xdotool type 12
xdotool key Return
await "Training$suffix"
press Tab "Set$suffix"                     # Start Today
for set in 1 2; do
  press "Tab Tab" "Rest$suffix"            # Done (after Tutorial)
  press Tab "Set$suffix"                   # Continue
done
press "Tab Tab" "Feedback$suffix"          # Done
press "Tab Down" "Done for Today$suffix"   # Just Right
press "Tab Tab" "Record$suffix"            # Continue (after Full Version)
press "shift+Tab" "Vantor Chest Workout"   # Continue, the last button, from the end

kill -TERM "$app"
wait "$app" || fail "the app did not end well"
app=
save="$data/savedata.ini"
# 12 places at 112: sets of 6, 6 and 3.
grep -qx 'Total=15' "$save" || { cat "$save" >&2; fail "the day is not saved"; }
grep -qx 'Day=1' "$save" || fail "no training day counted"
echo "keyboard_day: a first training day by keyboard alone"
