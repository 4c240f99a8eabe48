#!/usr/bin/env bash
# Draws every screen of the app into PNG files with vantor-shot, from fixed simulator scripts.
# usage: tools/screenshots.sh BUILD_DIR OUT_DIR
set -euo pipefail
shot_tool="$1/vantor-shot"
out="$2"
mkdir -p "$out"

# shot NAME SAVE_FILE_TEXT SCRIPT: both texts go through printf, so \n starts a line.
shot() {
  local dir
  dir=$(mktemp -d)
  [ -n "$2" ] && printf "$2" >"$dir/savedata.ini"
  printf "$3" | "$shot_tool" --data-dir "$dir" --out "$out/$1.png" --clock 2026-03-05T07:30:00 --seed 3 >/dev/null
  rm -rf "$dir"
}

saved() { printf '[save1]\\nFirsttime=0\\nProgress=%s\\nTotal=310\\nDay=9\\n' "$1"; }
log='[Date]\n8="4/3/2026"\n7="2/3/2026"\n6="28/2/2026"\n[Dailytotal]\n8=23\n7=21\n6=0\n'
to_training='frames 20\npress 320 640\n'
to_set1="${to_training}press 320 750\nframes 20\n"
# Done on sets 1 and 2 with Continue on their rests, then Done on set 3.
to_feedback="${to_set1}press 320 850\nframes 20\npress 320 850\nframes 20\npress 320 850\nframes 20\npress 320 850\nframes 20\npress 320 850\nframes 20\n"

shot main_menu "" 'frames 20\n'
shot overview_first_use "" "${to_training}frames 2\n"
shot overview "$(saved 231)" "${to_training}frames 2\n"
shot set_screen "$(saved 231)" "$to_set1"
shot rest_screen "$(saved 231)" "${to_set1}press 320 850\nframes 100\n"
shot tutorial "$(saved 231)" "${to_set1}press 320 750\nframes 2\n"
shot feedback "$(saved 131)" "$to_feedback"
shot done_for_today "$(saved 131)" "${to_feedback}press 320 750\nframes 2\n"
shot level_complete "$(saved 131)" "${to_feedback}press 320 850\nframes 2\n"
shot program_complete "$(saved 833)" "${to_feedback}press 320 850\nframes 2\n"
shot record_page_1 "$(saved 131)$log" 'frames 20\npress 320 780\nframes 2\n'
shot record_page_2 "" 'frames 20\npress 320 780\nframes 20\npress 320 650\nframes 2\n'
shot settings "$(saved 232)" 'frames 20\npress 320 850\nframes 2\n'
shot reset_confirmation "$(saved 232)" 'frames 20\npress 320 850\npress 320 750\nframes 2\n'
echo "screenshots in $out"
