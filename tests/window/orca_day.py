#!/usr/bin/python3
"""A whole first training day in the window by keys alone, with Orca listening: the fitness test
typed and answered, three sets, two rests run out, the feedback, the outcome, the record's pages
and the settings; what Orca spoke, in order: each screen's title, each focused button's name,
the question and the typed answer, the rest's announcements, the outcome. Orca never stops
speaking, never says the frame is grayed and never loses its focus.

The app runs with its clock four times as fast (libfaketime), so a minute's rest takes fifteen
seconds; Orca, the speech server and the X server keep the real time. Keys are sent as a
keyboard sends them (XTEST); each step waits for what Orca says, so the check goes at Orca's
pace. Run under dbus-run-session.
usage: orca_day.py PROGRAM"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orca_session import Session  # noqa: E402

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
APP = "Vantor Chest Workout"


def main():
    program = sys.argv[1]
    with Session("orca-day") as s:
        env = dict(s.env, SDL_AUDIODRIVER="dummy")
        if os.path.exists(FAKETIME):
            env.update(LD_PRELOAD=FAKETIME, FAKETIME="+0 x4")
        app = s.start("the app", [program, "--data-dir", os.path.join(s.dir, "data")], env=env,
                      output=os.path.join(s.dir, "app.log"))

        def xdotool(*args):
            return subprocess.run(["xdotool"] + list(args), env=s.env, capture_output=True,
                                  text=True)

        def window():
            r = xdotool("search", "--name", APP)
            return r.stdout.split()[0] if r.returncode == 0 and r.stdout.strip() else None
        win = s.wait_for(window, "the window", 60)

        # The desktop's focus on the window (there is no window manager to give it).
        def focused():
            xdotool("windowfocus", win)
            return xdotool("getwindowfocus").stdout.strip() == win
        s.wait_for(focused, "the window to have the focus")

        def key(*names):
            for n in names:
                xdotool("key", n)

        def title():
            return xdotool("getwindowname", win).stdout.strip()

        # A screen takes presses from its 16th frame, and frames come 30 a second by the app's
        # clock from the start however slowly they run (four times as fast here): 0.6 s after
        # what Orca said of a screen was heard, that screen is armed, with or without
        # libfaketime. Each button is pressed once then: a second Enter would land on the next
        # screen (the fitness test's field takes it as OK).
        def press_once_armed():
            time.sleep(0.6)
            key("Return")

        def press_until(screen):
            """Enter once, then wait until the window names `screen`."""
            want = APP if screen == "Main Menu" else screen + " - " + APP
            press_once_armed()
            s.wait_for(lambda: title() == want,
                       lambda: "the window to show %s; it shows %s" % (screen, title()), 60)

        def press_until_heard(pattern):
            """Enter once, then wait until Orca says `pattern` (a screen of the same title as the
            last)."""
            press_once_armed()
            return s.hear(pattern)

        # The advert comes over the main menu, a dialog with its close button focused.
        s.hear(r"^Advert dialog", 60)
        s.hear(r"^Close advert push button")
        key("Escape")
        s.hear(r"^Main Menu label")
        key("Tab")
        s.hear(r"^Training push button")
        press_until("Question")
        # The question: its words, then its field with the number proposed in it.
        s.hear(r"^Question dialog To determine how fit you are")
        s.hear(r"^Total push ups completed: entry 10")
        for digit in "12":
            key(digit)
            s.hear("^%s" % digit)
        key("Return")
        s.hear(r"^Training label")
        key("Tab")
        s.hear(r"^Start Today push button")
        press_until("Set")
        s.hear(r"^Set label")
        s.hear(r"Set 1 of 3: regular push-ups\. Please Complete 6")
        for n, (name, count) in enumerate([("push-ups with the feet on a bench", 6),
                                           ("inner-chest push-ups", 3)], start=2):
            key("Tab", "Tab")
            s.hear(r"^Done push button")
            press_until("Rest")
            s.hear(r"^Rest label")
            # The rest runs out, its last seconds told.
            for said in ["30 seconds", "10 seconds", "5 seconds", "4 seconds", "3 seconds",
                         "2 seconds", "1 second"]:
                s.hear(r"notification %s of rest left" % said, 90)
            s.hear(r"notification The rest is over\. Set %d of 3: %s\. Please Complete %d"
                   % (n, re.escape(name), count))
        key("Tab", "Tab")
        s.hear(r"^Done push button")
        press_until("Feedback")
        s.hear(r"^Feedback label")
        key("Tab", "Tab")
        s.hear(r"^Just Right push button")
        press_until("Done for Today")
        s.hear(r"^Done for Today label")
        s.hear(r"notification .*You.re done for today!")
        key("Tab", "Tab")
        s.hear(r"^Continue push button")
        press_until("Record")
        s.hear(r"^Record label")
        # The record's pages: the next one and back, then on to the main menu.
        key("Tab")
        s.hear(r"^Next >>> push button")
        press_until_heard(r"^Record label")
        key("Tab")
        s.hear(r"^<<< Previous push button")
        key("shift+Tab")
        s.hear(r"^Continue push button")
        press_until("Main Menu")
        s.hear(r"^Main Menu label")
        # The settings: each choice with its group, the chosen one selected.
        key("shift+Tab", "shift+Tab")
        s.hear(r"^Settings push button")
        press_until("Settings")
        s.hear(r"^Settings label")
        # Placed at 112: Normal and level 1 are the chosen ones.
        for keys, name, state in [(["Tab"], "Difficulty: Easy", "not selected"),
                                  (["Tab"], "Difficulty: Normal", "selected"),
                                  (["Tab", "Tab", "Tab"], "Level 1", "selected"),
                                  (["Tab"], "Level 2", "not selected")]:
            key(*keys)
            s.hear(r"^%s\.?$" % name)
            s.hear(r"^%s radio button" % state)

        s.never_lost()
        assert app.poll() is None, "the app ended"
        print("orca_day: %d lines heard, in order, over a whole training day" % len(s.spoken))


if __name__ == "__main__":
    main()
