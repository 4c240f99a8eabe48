#!/usr/bin/python3
"""The first training day in the browser by keys alone, with Orca listening: Debian's chromium
shows the page (headful, on the check's own X server, its accessibility on), Orca started
before it as on a blind person's desktop. What Orca spoke is checked in order: each screen's
heading, each focused button's name, the question and the typed answer, the live region's
announcements through two rests that run out, the outcome, the record's pages and the
settings' choices with their states. Orca never stops speaking and never loses its focus.

Run under dbus-run-session.
usage: orca_page.py DIST"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
from orca_session import Session  # noqa: E402

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "serve.js")
# Serves DIST on a free loopback port and prints the port.
SERVER = ("require(process.argv[1]).serve(process.argv[2], 0)"
          ".then((s) => console.log(s.address().port))")


def main():
    dist = sys.argv[1]
    with Session("orca-page") as s:
        server = s.start("the server", ["node", "-e", SERVER, SERVE, dist],
                         output=subprocess.PIPE, text=True)
        port = server.stdout.readline().strip()
        if not port.isdigit():
            raise AssertionError("the server did not start")
        args = ["/usr/bin/chromium", "--no-first-run", "--no-default-browser-check",
                "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--password-store=basic", "--force-renderer-accessibility",
                "--deny-permission-prompts",
                "--window-size=600,1000", "--user-data-dir=" + os.path.join(s.dir, "profile"),
                "http://127.0.0.1:%s/" % port]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # as root it cannot use its sandbox
        # Chromium puts its pages on the accessibility bus only where it is told a screen reader
        # may ask.
        s.start("chromium", args, env=dict(s.env, ACCESSIBILITY_ENABLED="1"),
                output=os.path.join(s.dir, "chromium.log"))

        def xdotool(*a):
            return subprocess.run(["xdotool"] + list(a), env=s.env, capture_output=True, text=True)

        def key(*names):
            for n in names:
                xdotool("key", n)

        # A screen's buttons act from 0.6 s after it shows, by the app's clock, however slowly
        # its frames run; Orca speaks of a button only after its screen showed, so 0.6 s after
        # that it acts. Each button is pressed once then: a second Enter would land on the next
        # screen (the fitness test's field takes it as OK).
        def press_until_heard(pattern):
            """Enter once the screen is armed, then wait until Orca says `pattern`."""
            time.sleep(0.6)
            key("Return")
            return s.hear(pattern, 60)

        s.hear(r"^Finished loading Vantor Chest Workout", 60)
        win = s.wait_for(lambda: xdotool("search", "--name", "Vantor Chest Workout").stdout.split(),
                         "the browser's window")[-1]
        s.wait_for(lambda: xdotool("windowfocus", win).returncode == 0 and
                   xdotool("getwindowfocus").stdout.strip() == win, "the window's focus")
        # The advert comes over the main menu, its close button focused: pressed, the advert goes
        # and the screen's heading has the focus.
        # Orca reads the page as it loads, the advert coming in the middle of it: once it is all in,
        # Orca's Where Am I (the keypad's Enter) says where the focus is.
        time.sleep(3)
        key("KP_Enter")
        s.hear(r"Close advert", 30)
        key("Return")
        time.sleep(2)  # the page settles: the advert gone, the heading focused, the reading done
        key("Tab")
        s.hear(r"^Training push button")
        press_until_heard(r"Total push ups completed")
        for digit in "12":
            key(digit)
            s.hear("^%s" % digit)
        key("Return")
        s.hear(r"^Training heading", 60)
        key("Tab")
        s.hear(r"^Start Today push button")
        press_until_heard(r"^Set heading")
        s.hear(r"Set 1 of 3: regular push-ups\. Please Complete 6")
        for n, (name, count) in enumerate([("push-ups with the feet on a bench", 6),
                                           ("inner-chest push-ups", 3)], start=2):
            key("Tab", "Tab")
            s.hear(r"^Done push button")
            press_until_heard(r"^Rest heading")
            for said in ["30 seconds", "10 seconds", "5 seconds", "4 seconds", "3 seconds",
                         "2 seconds", "1 second"]:
                s.hear(r"%s of rest left" % said, 90)
            s.hear(r"The rest is over\. Set %d of 3: %s\. Please Complete %d"
                   % (n, re.escape(name), count), 30)
        key("Tab", "Tab")
        s.hear(r"^Done push button")
        press_until_heard(r"^Feedback heading")
        key("Tab", "Tab")
        s.hear(r"^Just Right push button")
        press_until_heard(r"^Done for Today heading")
        s.hear(r"You.re done for today!")
        key("Tab", "Tab")
        s.hear(r"^Continue push button")
        press_until_heard(r"^Record heading")
        key("Tab")
        s.hear(r"^Next >>> push button")
        press_until_heard(r"^Record heading")
        key("Tab")
        s.hear(r"^<<< Previous push button")
        key("Tab", "Tab", "Tab")  # Next, Share on Facebook, Continue
        s.hear(r"^Continue push button")
        press_until_heard(r"^Main Menu heading")
        key("Tab", "Tab", "Tab", "Tab", "Tab")
        s.hear(r"^Settings push button")
        press_until_heard(r"^Settings heading")
        # Placed at 112: Normal and level 1 are the chosen ones.
        for keys, name, state in [(["Tab"], "Difficulty: Easy", "not selected"),
                                  (["Tab"], "Difficulty: Normal", "selected"),
                                  (["Tab", "Tab"], "Level 1", "selected"),
                                  (["Tab"], "Level 2", "not selected")]:
            key(*keys)
            s.hear(r"^%s\.?$" % name)
            s.hear(r"^%s radio button" % state)

        s.never_lost()
        print("orca_page: %d lines heard, in order, over a whole training day" % len(s.spoken))


if __name__ == "__main__":
    main()
