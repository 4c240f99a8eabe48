#!/usr/bin/python3
"""The window on the desktop's accessibility bus: the app is listed over AT-SPI with a frame
whose buttons are the main menu's, by name, with the screen's texts as labels; the advert is a
modal dialog in the screen's place, the screen's buttons out of reach until its close button's
action closes it; and a button's action reaches the screen (the frame is then named after the next one and
holds its buttons).
Run under dbus-run-session and xvfb-run.
usage: atspi_menu.py PROGRAM"""
import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi

from atspi_support import NAME, below, find_app, wait





def buttons(node):
    return {c.name: c for c in below(node) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON}


def main():
    data = tempfile.mkdtemp(prefix="vantor-atspi-")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    for k in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE"):
        env.pop(k, None)
    app = subprocess.Popen([sys.argv[1], "--data-dir", os.path.join(data, "d")], env=env)
    try:
        root = wait(find_app)
        if root is None:
            sys.exit("atspi_menu: the app is not on the accessibility bus")
        frame = wait(lambda: root.getChildAtIndex(0))
        assert frame.getRole() == pyatspi.ROLE_FRAME, frame.getRoleName()
        assert frame.getState().contains(pyatspi.STATE_SENSITIVE)
        # The house advert comes 3 s after the start, as a modal dialog in the screen's place,
        # the screen's buttons out of reach while it shows; its close button's action closes it.
        def advert():
            for c in below(frame):
                if c.getRole() == pyatspi.ROLE_DIALOG and c.name == "Advert":
                    return c
            return None
        dialog = wait(advert)
        if dialog is None:
            sys.exit("atspi_menu: the house advert never came as a dialog")
        assert dialog.getState().contains(pyatspi.STATE_MODAL)
        assert list(buttons(frame)) == ["Close advert"], list(buttons(frame))
        close = buttons(dialog)["Close advert"]
        assert close.getState().contains(pyatspi.STATE_FOCUSED)
        close.queryAction().doAction(0)
        # The screen's buttons, then the window's own beside the screen.
        want = ["Training", "Full Version", "Record", "More Apps", "Settings", "Vantor on Facebook",
                "Your progress", "Your data"]
        got = wait(lambda: list(buttons(frame)) == want and buttons(frame))
        if not got:
            sys.exit("atspi_menu: the main menu's buttons are %s" % list(buttons(frame)))
        assert root.childCount == 1, root.childCount
        texts = [c.name for c in below(frame) if c.getRole() == pyatspi.ROLE_LABEL]
        assert NAME in texts, texts
        window = subprocess.run(["xdotool", "search", "--name", NAME], capture_output=True,
                                text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", window], check=False)
        # The keyboard's ring is told as the focus of the button it is on.
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        if not wait(lambda: buttons(frame)["Training"].getState().contains(pyatspi.STATE_FOCUSED)):
            sys.exit("atspi_menu: Tab did not focus Training over AT-SPI")
        # Settings acts once the menu is armed, which the bus tells as the button's sensitive
        # state: pressed once then, by its action.
        def armed_settings():
            b = buttons(frame).get("Settings")
            return b if b is not None and b.getState().contains(pyatspi.STATE_SENSITIVE) else None
        settings = wait(armed_settings)
        if settings is None:
            sys.exit("atspi_menu: Settings never became sensitive over AT-SPI")
        action = settings.queryAction()
        assert action.getName(0) == "click"
        action.doAction(0)
        if not wait(lambda: frame.name.startswith("Settings")):
            sys.exit("atspi_menu: pressing Settings did not reach the settings screen: %s" % frame.name)
        assert "Main Menu" in wait(lambda: buttons(frame)), list(buttons(frame))
        print("atspi_menu: the main menu over AT-SPI, and a press by action")
    finally:
        app.terminate()
        app.wait(20)
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
