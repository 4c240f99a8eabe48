#!/bin/sh
# The command lines of vantor-sim, vantor-shot and vantor, through the real programs.
# usage: cli_test.sh TEST (the CTest name of the case), with VANTOR_SIM, VANTOR_SHOT and
# VANTOR_APP (the programs), VANTOR_VERSION (the project's version) and VANTOR_TEST_DATA
# (tests/data) in the environment. Each case runs in a fresh folder $d, removed when it ends;
# the case's status is the test's.
set -u
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
trap 'exit 1' HUP INT TERM
# No case may reach the real user's folders.
export HOME="$d/home" XDG_DATA_HOME=
mkdir "$HOME"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_status WANT GOT WHAT
expect_status() {
  [ "$2" -eq "$1" ] || fail "$3: status $2, expected $1; stderr:$(cat "$d/err" 2>/dev/null)"
}

# bad_option PROGRAM ARGS...: status 2, nothing on standard output, exactly one line on standard
# error that starts with the program's name, and no data folder made.
bad_option() {
  program=$1
  shift
  "$program" "$@" </dev/null >"$d/out" 2>"$d/err"
  expect_status 2 $? "$*"
  [ ! -s "$d/out" ] || fail "$*: wrote to standard output"
  [ "$(wc -l <"$d/err")" -eq 1 ] || fail "$*: not one line on standard error: $(cat "$d/err")"
  grep -q "^$(basename "$program"): " "$d/err" || fail "$*: $(cat "$d/err")"
  [ ! -e "$d/data" ] || fail "$*: made the data folder"
}

# The tools' option errors: each of these is refused before the app starts.
tool_bad_options() {
  tool=$1
  shift  # the options the tool needs besides --data-dir
  bad_option "$tool" --data-dir "$d/data" "$@" --seed 12abc
  bad_option "$tool" --data-dir "$d/data" "$@" --seed -1
  bad_option "$tool" --data-dir "$d/data" "$@" --clock
  bad_option "$tool" --data-dir "$d/data" "$@" --clock 2026-02-30T07:30:00
  bad_option "$tool" --data-dir "$d/data" "$@" --bogus
  bad_option "$tool" --data-dir "$d/data" "$@" --help=1
  bad_option "$tool" "$@"
  bad_option "$tool" --data-dir "" "$@"
}

case "$1" in
  # A bad script line ends the run with status 2 and a message on standard error.
  sim_cli.bad_line_exits_2)
    printf 'frames 1\nbogus 3\n' | "$VANTOR_SIM" --data-dir "$d" >/dev/null 2>"$d/err"
    rc=$?
    grep -q bogus "$d/err" && expect_status 2 $rc "bogus line"
    ;;
  sim_cli.malformed_number_exits_2)
    printf 'press 1 x\n' | "$VANTOR_SIM" --data-dir "$d" >/dev/null 2>&1
    expect_status 2 $? "press 1 x"
    ;;
  # answer/cancel/dismiss with nothing open only warn, and the frame still runs.
  sim_cli.warning_still_runs_the_frame)
    printf 'dismiss\nanswer 3\nframes 13\npress 320 640\n' |
      "$VANTOR_SIM" --data-dir "$d" 2>"$d/err" | grep -q '^@16 room rm_training$' &&
      grep -q warning "$d/err"
    ;;
  sim_cli.bad_clock_exits_2)
    "$VANTOR_SIM" --data-dir "$d" --clock 2026-02-30T07:30:00 </dev/null 2>/dev/null
    expect_status 2 $? "--clock 2026-02-30T07:30:00"
    ;;
  sim_cli.bad_options_are_one_line_with_status_2)
    tool_bad_options "$VANTOR_SIM"
    ;;
  shot_cli.bad_options_are_one_line_with_status_2)
    tool_bad_options "$VANTOR_SHOT" --out "$d/shot.png"
    bad_option "$VANTOR_SHOT" --data-dir "$d/data"
    [ ! -e "$d/shot.png" ] || fail "wrote the picture"
    ;;
  shot_cli.draws_the_last_frame)
    printf 'frames 20\n' |
      "$VANTOR_SHOT" --data-dir "$d/data" --out "$d/menu.png" --clock 2026-03-05T07:30:00 \
        --seed 3 >/dev/null 2>"$d/err"
    expect_status 0 $? "a main menu picture"
    [ "$(head -c 8 "$d/menu.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      fail "not a PNG file"
    ;;
  app_cli.help)
    "$VANTOR_APP" --help >"$d/out" 2>"$d/err"
    expect_status 0 $? "--help"
    grep -q '^Usage: vantor ' "$d/out" && grep -q -- '--export-csv FILE' "$d/out" &&
      [ ! -s "$d/err" ] || fail "--help: $(cat "$d/out" "$d/err")"
    ;;
  app_cli.version)
    "$VANTOR_APP" --version >"$d/out" 2>"$d/err"
    expect_status 0 $? "--version"
    [ "$(cat "$d/out")" = "Vantor Chest Workout $VANTOR_VERSION" ] && [ ! -s "$d/err" ] ||
      fail "--version: $(cat "$d/out" "$d/err")"
    ;;
  # An unknown option or a missing value: a line naming it, the usage, status 2, nothing made.
  app_cli.bad_options_exit_2)
    for args in "--bogus" "--data-dir" "--export-csv" "--version=3" "--help=" "--version=true"; do
      (cd "$d" && "$VANTOR_APP" --data-dir "$d/data" $args </dev/null >"$d/out" 2>"$d/err")
      expect_status 2 $? "$args"
      [ ! -s "$d/out" ] || fail "$args: wrote to standard output"
      head -n 1 "$d/err" | grep -q -- "^vantor: .*$args" || fail "$args: $(cat "$d/err")"
      grep -q '^Usage: vantor ' "$d/err" || fail "$args: no usage: $(cat "$d/err")"
      [ -z "$(ls -A "$HOME")" ] && [ ! -e "$d/data" ] || fail "$args: made a folder"
      [ "$(ls -A "$d")" = "$(printf 'err\nhome\nout')" ] || fail "$args: wrote $(ls -A "$d")"
    done
    ;;
  # The window keeps its files in the folder given, made 0700, and leaves the XDG folder alone.
  app_cli.data_dir_is_made_private)
    "$VANTOR_APP" --data-dir "$d/new/data" 2>"$d/err" &
    pid=$!
    i=0
    while [ ! -d "$d/new/data" ] && [ $i -lt 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    sleep 0.2
    kill -TERM $pid
    wait $pid
    [ -d "$d/new/data" ] || fail "no data folder; stderr: $(cat "$d/err")"
    [ "$(stat -c %a "$d/new/data")" = 700 ] || fail "mode $(stat -c %a "$d/new/data")"
    [ -z "$(ls -A "$HOME")" ] || fail "touched HOME: $(ls -A "$HOME")"
    ;;
  # --rest-cues and --reminders are kept in the preferences file, not the save file, for the
  # next launches; turning reminders on again notes since when.
  app_cli.rest_cues_are_remembered)
    run_until_preferences() {
      before=$(cat "$d/data/preferences.json" 2>/dev/null)
      "$VANTOR_APP" --data-dir "$d/data" "$@" 2>"$d/err" &
      pid=$!
      i=0
      while [ "$(cat "$d/data/preferences.json" 2>/dev/null)" = "$before" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
      done
      kill -TERM $pid
      wait $pid
    }
    run_until_preferences --rest-cues off --reminders off
    grep -q '"reminders":false,"restCues":false' "$d/data/preferences.json" ||
      fail "preferences: $(cat "$d/data/preferences.json" "$d/err")"
    [ ! -e "$d/data/savedata.ini" ] || ! grep -qi cue "$d/data/savedata.ini" || fail "in the save file"
    run_until_preferences --reminders on
    grep -q '"reminders":true,"remindersOnSince":[0-9.]*,"restCues":false' \
      "$d/data/preferences.json" || fail "preferences: $(cat "$d/data/preferences.json" "$d/err")"
    ;;
  # The log of a save file as CSV, to a file and to standard output, and nothing else written.
  app_cli.export_csv)
    mkdir "$d/data"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$d/data/"
    "$VANTOR_APP" --data-dir "$d/data" --export-csv "$d/log.csv" >"$d/out" 2>"$d/err"
    expect_status 0 $? "--export-csv FILE"
    cmp -s "$d/log.csv" "$VANTOR_TEST_DATA/csv/log.csv" || fail "log.csv: $(cat "$d/log.csv")"
    "$VANTOR_APP" --export-csv - --data-dir "$d/data" >"$d/out" 2>"$d/err"
    expect_status 0 $? "--export-csv -"
    cmp -s "$d/out" "$VANTOR_TEST_DATA/csv/log.csv" || fail "standard output: $(cat "$d/out")"
    cmp -s "$d/data/savedata.ini" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "changed the save"
    [ "$(ls -A "$d/data")" = savedata.ini ] || fail "wrote in the data folder: $(ls -A "$d/data")"
    [ -z "$(ls -A "$HOME")" ] || fail "touched HOME: $(ls -A "$HOME")"
    ;;
  # Without --data-dir the export reads the window's own folder, and makes nothing there.
  app_cli.export_csv_reads_the_user_folder)
    mkdir -p "$HOME/.local/share/Vantor/ChestWorkout"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$HOME/.local/share/Vantor/ChestWorkout/"
    "$VANTOR_APP" --export-csv - >"$d/out" 2>"$d/err"
    expect_status 0 $? "--export-csv -"
    cmp -s "$d/out" "$VANTOR_TEST_DATA/csv/log.csv" || fail "standard output: $(cat "$d/out")"
    rm -rf "$HOME/.local"
    "$VANTOR_APP" --export-csv - >"$d/out" 2>"$d/err"
    expect_status 0 $? "--export-csv - with no folder"
    [ "$(cat "$d/out")" = "$(printf 'day,date,push_ups\r')" ] || fail "$(cat "$d/out")"
    [ -z "$(ls -A "$HOME")" ] || fail "made $(ls -A "$HOME")"
    ;;
  # An export aimed into the data folder writes nothing there: one line and status 1.
  app_cli.export_csv_refuses_the_data_folder)
    mkdir "$d/data"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$d/data/"
    ln -s "$d/data/savedata.ini" "$d/link.csv"
    for target in "$d/data/savedata.ini" "$d/data/log.csv" "$d/link.csv"; do
      "$VANTOR_APP" --data-dir "$d/data" --export-csv "$target" >"$d/out" 2>"$d/err"
      expect_status 1 $? "--export-csv $target"
      [ "$(wc -l <"$d/err")" -eq 1 ] && grep -q '^vantor: ' "$d/err" ||
        fail "$target: $(cat "$d/err")"
      cmp -s "$d/data/savedata.ini" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "changed the save"
      [ "$(ls -A "$d/data")" = savedata.ini ] || fail "wrote $(ls -A "$d/data")"
    done
    ;;
  # A backup is the save file as stored; restoring it into a fresh folder gives that file back,
  # and a restore keeps the file it replaces aside. Nothing lands in the data folder but those
  # and the history's new generation (sync-state.ini), which a restore that replaces begins.
  app_cli.backup_and_restore)
    mkdir "$d/data"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$d/data/"
    "$VANTOR_APP" --data-dir "$d/data" --backup "$d/backup.ini" >"$d/out" 2>"$d/err"
    expect_status 0 $? "--backup"
    cmp -s "$d/backup.ini" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "backup: $(cat "$d/backup.ini")"
    [ "$(stat -c %a "$d/backup.ini")" = 600 ] || fail "backup mode $(stat -c %a "$d/backup.ini")"
    "$VANTOR_APP" --data-dir "$d/fresh" --restore "$d/backup.ini" >"$d/out" 2>"$d/err"
    expect_status 0 $? "--restore into a fresh folder"
    cmp -s "$d/fresh/savedata.ini" "$d/backup.ini" || fail "restored: $(cat "$d/fresh/savedata.ini")"
    grep -q '4 training days, 99 push-ups' "$d/out" || fail "said: $(cat "$d/out")"
    [ "$(ls -A "$d/fresh" | tr '\n' ' ')" = "savedata.ini sync-state.ini " ] ||
      fail "fresh folder: $(ls -A "$d/fresh")"
    grep -q '^Generation=' "$d/fresh/sync-state.ini" || fail "no generation begun"
    "$VANTOR_APP" --data-dir "$d/fresh" --restore "$VANTOR_TEST_DATA/backup/phone.ini" \
      >"$d/out" 2>"$d/err"
    expect_status 0 $? "--restore over a save file"
    cmp -s "$d/fresh/savedata.ini" "$VANTOR_TEST_DATA/backup/phone.ini" || fail "not replaced"
    kept=$(ls "$d/fresh" | grep -E '^savedata\.ini\.before-restore-[0-9]{8}T[0-9]{6}$') ||
      fail "nothing kept aside: $(ls -A "$d/fresh")"
    cmp -s "$d/fresh/$kept" "$d/backup.ini" || fail "kept copy differs"
    grep -q "kept as .*$kept" "$d/out" || fail "said: $(cat "$d/out")"
    # Each restore that replaces begins a generation that replaces the one before.
    grep -q '^Replaced="[a-z0-9]* 0"' "$d/fresh/sync-state.ini" ||
      fail "not replacing the first: $(cat "$d/fresh/sync-state.ini")"
    ;;
  # Two profiles' histories merged: every day of both once, the later file's progress, and the
  # same result merged the other way round.
  app_cli.merge_two_profiles)
    mkdir "$d/desk" "$d/phone"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$d/desk/"
    cp "$VANTOR_TEST_DATA/backup/phone.ini" "$d/phone/savedata.ini"
    "$VANTOR_APP" --data-dir "$d/desk" --merge "$VANTOR_TEST_DATA/backup/phone.ini" \
      >"$d/out" 2>"$d/err"
    expect_status 0 $? "--merge"
    grep -q '7 training days, 200 push-ups' "$d/out" || fail "said: $(cat "$d/out")"
    kept=$(ls "$d/desk" | grep -E '^savedata\.ini\.before-merge-[0-9]{8}T[0-9]{6}$') ||
      fail "no before-merge copy: $(ls -A "$d/desk")"
    cmp -s "$d/desk/$kept" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "kept copy differs"
    "$VANTOR_APP" --data-dir "$d/phone" --merge "$VANTOR_TEST_DATA/csv/savedata.ini" \
      >"$d/out" 2>"$d/err"
    expect_status 0 $? "--merge the other way"
    "$VANTOR_APP" --data-dir "$d/desk" --export-csv "$d/desk.csv" 2>"$d/err" &&
      "$VANTOR_APP" --data-dir "$d/phone" --export-csv "$d/phone.csv" 2>"$d/err" ||
      fail "export: $(cat "$d/err")"
    cmp -s "$d/desk.csv" "$d/phone.csv" || fail "differ: $(cat "$d/desk.csv" "$d/phone.csv")"
    # The day with no readable date first, then by date, the day both hold once.
    [ "$(sed -n 2,3p "$d/desk.csv")" = "$(printf '1,"March 9, 2026",25\r\n2,2026-03-05,23\r')" ] &&
      [ "$(wc -l <"$d/desk.csv")" -eq 8 ] || fail "log: $(cat "$d/desk.csv")"
    grep -qx 'Progress=131' "$d/desk/savedata.ini" || fail "progress: $(cat "$d/desk/savedata.ini")"
    ;;
  # Refused with one line and status 1, the data folder as it was: a file that is no backup,
  # a restore while the app runs on the folder, a backup with nothing to back up or aimed into
  # the data folder.
  app_cli.restore_refusals)
    mkdir "$d/data"
    cp "$VANTOR_TEST_DATA/csv/savedata.ini" "$d/data/"
    printf '' >"$d/empty.ini"
    head -c 3000 /dev/urandom >"$d/noise.ini"
    printf '[save1]\nProgress=999\n' >"$d/code.ini"
    printf '[save1]\nProgress=111\nTotal=50\nDay=2\n[Date]\n0="5/3/2026"\n[Dailytotal]\n0=25\n' \
      >"$d/short.ini"
    unchanged() {
      cmp -s "$d/data/savedata.ini" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "$1: changed"
      [ "$(ls -A "$d/data")" = savedata.ini ] || fail "$1: wrote $(ls -A "$d/data")"
    }
    for args in "--restore $d/empty.ini" "--merge $d/noise.ini" "--restore $d/code.ini" \
                "--merge $d/short.ini" "--restore $d/missing.ini" "--backup $d/data/copy.ini"; do
      "$VANTOR_APP" --data-dir "$d/data" $args >"$d/out" 2>"$d/err"
      expect_status 1 $? "$args"
      [ "$(wc -l <"$d/err")" -eq 1 ] && grep -q '^vantor: ' "$d/err" || fail "$args: $(cat "$d/err")"
      unchanged "$args"
    done
    "$VANTOR_APP" --data-dir "$d/data" --merge "$d/short.ini" 2>"$d/err"
    grep -q 'log lacks day 2$' "$d/err" || fail "short log: $(cat "$d/err")"
    "$VANTOR_APP" --data-dir "$d/data" --restore "$d/code.ini" --backup "$d/x.ini" 2>"$d/err"
    expect_status 2 $? "two tasks at once"
    [ ! -e "$d/x.ini" ] || fail "two tasks: wrote a backup"
    unchanged "two tasks"
    "$VANTOR_APP" --data-dir "$d/none" --backup "$d/b.ini" >"$d/out" 2>"$d/err"
    expect_status 1 $? "--backup with no save file"
    [ ! -e "$d/b.ini" ] || fail "wrote a backup of nothing"
    "$VANTOR_APP" --data-dir "$d/data" 2>"$d/app.err" &
    pid=$!
    i=0
    while [ ! -e "$d/data/lock" ] && [ $i -lt 200 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    "$VANTOR_APP" --data-dir "$d/data" --restore "$VANTOR_TEST_DATA/backup/phone.ini" \
      >"$d/out" 2>"$d/err"
    rc=$?
    kill -TERM $pid
    wait $pid
    expect_status 1 $rc "--restore while the app runs"
    grep -q 'already running' "$d/err" && [ "$(wc -l <"$d/err")" -eq 1 ] || fail "$(cat "$d/err")"
    cmp -s "$d/data/savedata.ini" "$VANTOR_TEST_DATA/csv/savedata.ini" || fail "changed under the app"
    unchanged "a restore while the app runs"
    ;;
  # The window with no display to open on says so in one line and ends with status 1 (it
  # neither runs unseen nor keeps the data folder's lock: a second start says the same).
  app_cli.no_display_exits_1)
    for start in 1 2; do
      env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
        timeout 20 "$VANTOR_APP" --data-dir "$d/data" </dev/null >"$d/out" 2>"$d/err"
      expect_status 1 $? "start $start with no display"
      [ "$(wc -l <"$d/err")" -eq 1 ] && grep -q '^vantor: no display found' "$d/err" ||
        fail "start $start: $(cat "$d/err")"
    done
    ;;
  *)
    fail "no case $1"
    ;;
esac
