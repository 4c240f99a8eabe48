#!/bin/sh
# vantor-sim on a data folder another running copy holds (flock(1) stands in for it): one line on
# standard error naming the folder, exit status 1, nothing printed and nothing in the folder
# touched.
set -u
sim="$1"
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
printf '[save1]\nTotal=5\n' >"$d/savedata.ini"
printf 'the first copy is writing this\n' >"$d/savedata.ini.tmp-Ab12Cd"
# The stand-in takes the lock (its lock file included) before the folder is looked at.
flock "$d/lock" sh -c "ls -l --time-style=full-iso '$d' >'$d.before'
  printf 'frames 1\n' | '$sim' --data-dir '$d' >'$d.out' 2>'$d.err'; echo \$? >'$d.rc'
  ls -l --time-style=full-iso '$d' >'$d.after'"
before=$(cat "$d.before")
after=$(cat "$d.after")
rc=$(cat "$d.rc")
err=$(cat "$d.err")
lines=$(wc -l <"$d.err")
out=$(wc -c <"$d.out")
rm -f "$d.out" "$d.err" "$d.rc" "$d.before" "$d.after"
[ "$rc" -eq 1 ] || { echo "exit status $rc, not 1"; exit 1; }
[ "$lines" -eq 1 ] || { echo "stderr has $lines lines: $err"; exit 1; }
[ "$err" = "vantor-sim: Vantor Chest Workout is already running with the data folder $d" ] ||
  { echo "stderr: $err"; exit 1; }
[ "$out" -eq 0 ] || { echo "printed $out bytes"; exit 1; }
[ "$before" = "$after" ] || { echo "the folder changed"; echo "$before"; echo "$after"; exit 1; }
