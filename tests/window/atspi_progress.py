#!/usr/bin/python3
"""The progress view in the window over AT-SPI, as a screen reader meets it: the window's button
"Your progress" beside the screen, pressed by its action, opens it as a modal dialog named
"Your progress" in the app's frame, whose headings and texts are, word for word, what the
window's own view says of the same save file on the same day (vantor-shot --progress); Page Up
turns the calendar's page there; Escape closes it and the screen is back.
Run under dbus-run-session and xvfb-run.
usage: atspi_progress.py PROGRAM VANTOR_SHOT"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_support import NAME, find_app, wait
TITLE = "Your progress"



def fail(why):
    sys.exit("atspi_progress: " + why)


def history():
    """A training day every other day for the 300 days up to today, one without a date."""
    today = datetime.date.today()
    log = [("None", 40)] + [
        ("%d/%d/%d" % (d.day, d.month, d.year), 20 + (i % 40) * 3)
        for i, d in enumerate(today - datetime.timedelta(days=300 - 2 * i) for i in range(151))]
    tomorrow = datetime.datetime.combine(today + datetime.timedelta(days=1), datetime.time(8))
    nextworkout = (tomorrow - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
    return ("[save1]\nFirsttime=0\nProgress=322\nTotal=%d\nDay=%d\nNextworkout=%r\n[Date]\n" %
            (sum(n for _, n in log), len(log), nextworkout) +
            "".join('%d="%s"\n' % (k, d) for k, (d, _) in enumerate(log)) + "[Dailytotal]\n" +
            "".join("%d=%d\n" % (k, n) for k, (_, n) in enumerate(log)))


def said_by_the_window(shot, folder):
    """The headings and texts the window's view says, as vantor-shot --progress prints them."""
    out = os.path.join(folder, "shot.png")
    clock = datetime.date.today().isoformat() + "T12:00:00"
    r = subprocess.run([shot, "--data-dir", folder, "--out", out, "--clock", clock, "--progress"],
                       input="frames 20\n", capture_output=True, text=True, check=True)
    words = []
    for line in r.stdout.splitlines():
        if line.startswith("part heading ") or line.startswith("part text "):
            quoted = line.split(" ", 2)[2]
            words.append(quoted[1:-1].replace('\\"', '"').replace("\\\\", "\\"))
    return words



def dialog_in(frame):
    for i in range(frame.childCount):
        c = frame.getChildAtIndex(i)
        if c is not None and c.getRole() == pyatspi.ROLE_DIALOG and c.name == TITLE:
            return c
    return None


def words_of(dialog):
    out = []
    for i in range(dialog.childCount):
        c = dialog.getChildAtIndex(i)
        if c.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_HEADING, pyatspi.ROLE_STATIC):
            out.append(c.name)
    return out


def key(window, name):
    subprocess.run(["xdotool", "windowfocus", window], check=False)
    subprocess.run(["xdotool", "key", name], check=True)


def main():
    folder = tempfile.mkdtemp(prefix="vantor-atspi-progress-")
    data = os.path.join(folder, "data")
    os.makedirs(data)
    with open(os.path.join(data, "savedata.ini"), "w") as f:
        f.write(history())
    shot_folder = os.path.join(folder, "shot")
    shutil.copytree(data, shot_folder)
    want = said_by_the_window(sys.argv[2], shot_folder)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    for k in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE"):
        env.pop(k, None)
    app = subprocess.Popen([sys.argv[1], "--data-dir", data], env=env)
    try:
        root = wait(find_app)
        if root is None:
            fail("the app is not on the accessibility bus")
        frame = wait(lambda: root.getChildAtIndex(0) if root.childCount == 1 else None)

        # The house advert of the start, closed with its key; then F3 opens the view.
        def window_named(title):
            r = subprocess.run(["xdotool", "search", "--name", "^" + title + "$"],
                               capture_output=True, text=True)
            return r.stdout.split()[0] if r.returncode == 0 and r.stdout.strip() else None
        advert = wait(lambda: window_named("Advert - " + NAME))
        if advert is None:
            fail("the house advert never came")
        key(advert, "Escape")
        window = wait(lambda: window_named(NAME))
        if window is None:
            fail("the main menu did not come back after the advert")
        # The window's own button beside the screen, pressed by its action, opens the view.
        def press_progress():
            found = pyatspi.findDescendant(
                frame, lambda c: c.getRole() == pyatspi.ROLE_PUSH_BUTTON and c.name == TITLE)
            if found is None:
                return False
            found.queryAction().doAction(0)
            return True
        if not wait(press_progress):
            fail("no button %r in the frame" % TITLE)
        if not wait(lambda: window_named(TITLE + " - " + NAME), 20):
            fail("the button's action did not open the progress view")
        # Its words, as the window's view says them, in a dialog of the frame.
        dialog = wait(lambda: dialog_in(frame), 20)
        if dialog is None:
            fail("no dialog named %r in the frame" % TITLE)
        if not wait(lambda: words_of(dialog) == want, 20):
            fail("the dialog says %r, the window's view %r" % (words_of(dialog), want))
        # Page Up turns the calendar back a page: its dates change in the dialog's words.
        page = want[want.index("Calendar") + 1]
        key(window, "Prior")
        if not wait(lambda: page not in words_of(dialog_in(frame) or dialog), 20):
            fail("Page Up did not turn the calendar's page")
        key(window, "Escape")
        if not wait(lambda: dialog_in(frame) is None and window_named(NAME), 20):
            fail("Escape did not close the view")
        print("atspi_progress: the progress view over AT-SPI says what the window's view says")
    finally:
        app.terminate()
        app.wait(20)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
