#!/usr/bin/python3
"""Your data in the window over AT-SPI: F2 opens it as a modal dialog named "Your data" in the
app's frame, its buttons and switches by name; pressing its buttons by their action lists the
copy Reset Everything kept, says what restoring it gives, and restores it; a backup is saved by
typing its path into the dialog's field (no desktop portal on this bus). Run under
dbus-run-session and xvfb-run.
usage: atspi_data_dialog.py PROGRAM"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspi_support import NAME, below, dialog_of, find_app, wait
SAVE = ("[save1]\nFirsttime=0\nProgress=121\nTotal=60\nDay=3\n[Date]\n0=\"1/3/2026\"\n"
        "1=\"3/3/2026\"\n2=\"5/3/2026\"\n[Dailytotal]\n0=20\n1=20\n2=20\n")
COPY = "savedata.ini.before-reset-20260301T080000"



def fail(why):
    sys.exit("atspi_data_dialog: " + why)





def named(dialog, role):
    return [c.name for c in below(dialog) if c.getRole() == role]


def press(dialog, name):
    for c in below(dialog):
        if c.getRole() == pyatspi.ROLE_PUSH_BUTTON and c.name == name:
            c.queryAction().doAction(0)
            return True
    return False


def press_until(dialog, name, shown):
    """Presses `name` by its action until `shown()` holds: a view just drawn has its buttons'
    places from the frame that drew it."""
    def pressed():
        press(dialog, name)
        time.sleep(0.3)
        return shown()
    return wait(pressed)


def says(dialog, start):
    return any(t.startswith(start) for t in named(dialog, pyatspi.ROLE_LABEL))


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def main():
    data = tempfile.mkdtemp(prefix="vantor-atspi-data-")
    folder = os.path.join(data, "d")
    os.makedirs(folder)
    with open(os.path.join(folder, "savedata.ini"), "w") as f:
        f.write(SAVE)
    with open(os.path.join(folder, COPY), "w") as f:
        f.write(SAVE.replace("Total=60", "Total=90"))
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    for k in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE"):
        env.pop(k, None)
    app = subprocess.Popen([sys.argv[1], "--data-dir", folder], env=env)
    try:
        root = wait(find_app)
        if root is None:
            fail("the app is not on the accessibility bus")
        # The house advert comes a few seconds after the start: closed with its key first.
        def advert():
            r = subprocess.run(["xdotool", "search", "--name", "^Advert - " + NAME + "$"],
                               capture_output=True, text=True)
            return r.stdout.split()[0] if r.returncode == 0 and r.stdout.strip() else None
        window = wait(advert)
        if window is None:
            fail("the house advert never came")
        subprocess.run(["xdotool", "windowfocus", window], check=False)
        key("Escape")
        key("F2")
        dialog = wait(lambda: dialog_of(root, "Your data"))
        if dialog is None:
            fail("F2 opened no dialog named Your data over AT-SPI")
        buttons = named(dialog, pyatspi.ROLE_PUSH_BUTTON)
        for b in ("Save a backup", "Export history (CSV)", "Restore from a backup",
                  "Copies kept aside", "Sync with a WebDAV folder", "Close"):
            if b not in buttons:
                fail("no button %r in %s" % (b, buttons))
        if not says(dialog, "Your history: 3 training days, 60 push-ups in all."):
            fail("the summary is not said: %s" % named(dialog, pyatspi.ROLE_LABEL))

        # The copy kept aside, restored by the buttons' actions after its preview.
        if not press_until(dialog, "Copies kept aside",
                           lambda: says(dialog, "Kept before a reset on 1/3/2026 at 08:00: 3 training days")):
            fail("the kept copy is not listed: %s" % named(dialog, pyatspi.ROLE_LABEL))
        if not press_until(dialog, "Restore",
                           lambda: says(dialog, "Replace: your history becomes this copy's, 3 training "
                                                "days, 90 push-ups in all.")):
            fail("no preview of the restore: %s" % [(c.getRoleName(), c.name) for c in below(dialog)])
        if not press_until(dialog, "Replace", lambda: says(dialog, "Restored.")):
            fail("the copy was not restored: %s" % named(dialog, pyatspi.ROLE_LABEL))
        with open(os.path.join(folder, "savedata.ini")) as f:
            if "Total=90" not in f.read():
                fail("the save file is not the copy's")

        # A backup by its path, typed into the dialog's field.
        if not press_until(dialog, "Save a backup",
                           lambda: "File" in [c.name for c in below(dialog)]):
            fail("no path field: %s" % [c.name for c in below(dialog)])
        backup = os.path.join(data, "backup.ini")
        for _ in range(200):
            key("BackSpace")
        subprocess.run(["xdotool", "type", "--delay", "20", backup], check=True)
        key("Return")
        if not wait(lambda: os.path.exists(backup)):
            fail("no backup was written: %s" % named(dialog, pyatspi.ROLE_LABEL))
        print("atspi_data_dialog: Your data over AT-SPI, a kept copy restored by action")
    finally:
        app.terminate()
        app.wait(20)
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
