"""What the window's checks over AT-SPI share: finding the app on the accessibility bus, walking
its objects, and waiting for what the window shows next."""
import time

import pyatspi

NAME = "Vantor Chest Workout"


def wait(what, seconds=60):
    """what()'s first true answer within `seconds`, asked every 0.2 s, or None; an object gone
    while it was read counts as no answer yet."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            got = what()
        except Exception:  # the window replaced it meanwhile: asked again
            got = None
        if got:
            return got
        time.sleep(0.2)
    return None


def find_app():
    """The app's accessible on the desktop, or None while it is not listed yet."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == NAME:
            return a
    return None


def below(node):
    """Every object under node, depth first."""
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is None:
            continue
        yield c
        yield from below(c)


def dialog_of(root, title):
    """The modal dialog named `title` anywhere under root, or None."""
    for c in below(root):
        if c.getRole() == pyatspi.ROLE_DIALOG and c.name == title:
            return c
    return None
