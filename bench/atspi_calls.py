#!/usr/bin/env python3
"""A screen reader's calls on the idle window against a minimal ATK program on the same bus,
side by side in one run.

usage: bench/atspi_calls.py BUILD_DIR [--rounds N]

The program measured is `vantor` itself, on a desktop as people run it: the script re-starts
itself inside dbus-run-session with its own Xvfb (1280 x 1024 x 24) and the accessibility bus
up (at-spi-bus-launcher). The app waits on its main menu, its house advert closed with Escape
as a person does, asleep. The floor, bench/start/bench_atspi_floor, is the least program a
screen reader can ask over AT-SPI: an ATK tree of its own (a frame, a label, six buttons) on the
same bus, answering in GLib's main loop and doing nothing else.

Each round asks both programs, the order turning every round, the calls a screen reader makes
of an object it looks at: its state set, its role, its place (Component.GetExtents) and a child
of its parent, of a button of each. Every call is timed from its sending to its answer. The
figures are the medians over all the calls, with the 90th percentile; the goal is the app's
median within twice the floor's.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "Vantor Chest Workout"
ROOT = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"


def inside_a_desktop(argv):
    """Runs this script again inside a session bus with its own X server and accessibility
    bus; returns its status."""
    display_r, display_w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_w), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"], pass_fds=(display_w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(display_w)
    display = os.read(display_r, 16).decode().strip()
    os.close(display_r)
    try:
        env = dict(os.environ, DISPLAY=":" + display, VANTOR_BENCH_INSIDE="1")
        for k in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE"):
            env.pop(k, None)
        return subprocess.run(["dbus-run-session", "--", sys.executable] + argv,
                              env=env).returncode
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=300)
    args = parser.parse_args()
    if not os.environ.get("VANTOR_BENCH_INSIDE"):
        sys.exit(inside_a_desktop([os.path.abspath(__file__)] + sys.argv[1:]))

    import dbus  # python3-dbus, on the session bus this runs inside

    build = os.path.abspath(args.build)
    app_path = os.path.join(build, "vantor")
    floor_path = os.path.join(build, "bench", "start", "bench_atspi_floor")
    for p in (app_path, floor_path):
        if not os.access(p, os.X_OK):
            sys.exit("atspi_calls: no %s (build the dev preset)" % p)
    work = tempfile.mkdtemp(prefix="vantor-atspi-calls-")
    running = []
    try:
        running.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                         "--launch-immediately"]))
        session = dbus.SessionBus()

        def a11y_bus():
            try:
                bus = session.get_object("org.a11y.Bus", "/org/a11y/bus")
                return dbus.bus.BusConnection(
                    str(bus.GetAddress(dbus_interface="org.a11y.Bus")))
            except dbus.DBusException:
                return None
        a11y = wait(a11y_bus, "the accessibility bus")
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        running.append(subprocess.Popen([app_path, "--data-dir", os.path.join(work, "data")],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        running.append(subprocess.Popen([floor_path], env=env))

        def name_of(bus_name, path):
            o = a11y.get_object(bus_name, path, introspect=False)
            return str(o.Get(ACCESSIBLE, "Name", dbus_interface="org.freedesktop.DBus.Properties"))

        def apps():
            registry = a11y.get_object("org.a11y.atspi.Registry", ROOT, introspect=False)
            out = {}
            for bus_name, path in registry.GetChildren(dbus_interface=ACCESSIBLE):
                try:
                    out[name_of(bus_name, path)] = str(bus_name)
                except dbus.DBusException:
                    pass
            return out if TITLE in out and "ATK floor" in out else None
        found = wait(apps, "both programs on the bus")

        # The app's house advert comes over its main menu; Escape closes it, as a person does.
        def window():
            r = subprocess.run(["xdotool", "search", "--name", "^Advert - " + TITLE + "$"],
                               capture_output=True, text=True)
            return r.stdout.split()[0] if r.returncode == 0 and r.stdout.strip() else None
        win = wait(window, "the advert")
        subprocess.run(["xdotool", "windowfocus", win], check=False)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        time.sleep(3)  # the main menu armed, the window asleep

        def child(bus_name, path, i):
            o = a11y.get_object(bus_name, path, introspect=False)
            return o.GetChildAtIndex(i, dbus_interface=ACCESSIBLE)[1]
        # A button of each: the app's frame holds the screen (its title, the title line, then
        # the buttons); the floor's frame its label, then its buttons.
        app_frame = child(found[TITLE], ROOT, 0)
        app_screen = child(found[TITLE], app_frame, 0)
        floor_frame = child(found["ATK floor"], ROOT, 0)
        targets = {
            "app": (found[TITLE], app_screen, child(found[TITLE], app_screen, 2)),
            "floor": (found["ATK floor"], floor_frame, child(found["ATK floor"], floor_frame, 1)),
        }
        assert name_of(targets["app"][0], targets["app"][2]) == "Training"
        assert name_of(targets["floor"][0], targets["floor"][2]) == "Training"

        def calls(which):
            bus_name, parent, button = targets[which]
            b = a11y.get_object(bus_name, button, introspect=False)
            p = a11y.get_object(bus_name, parent, introspect=False)
            return [lambda: b.GetState(dbus_interface=ACCESSIBLE),
                    lambda: b.GetRole(dbus_interface=ACCESSIBLE),
                    lambda: b.GetExtents(dbus.UInt32(0), dbus_interface="org.a11y.atspi.Component"),
                    lambda: p.GetChildAtIndex(2, dbus_interface=ACCESSIBLE)]

        made = {which: calls(which) for which in targets}
        times = {which: [] for which in targets}
        for r in range(args.rounds):
            order = ["app", "floor"] if r % 2 == 0 else ["floor", "app"]
            for which in order:
                for call in made[which]:
                    start = time.perf_counter()
                    call()
                    times[which].append((time.perf_counter() - start) * 1000)
        print("AT-SPI calls on the idle window, %d rounds of 4 calls (ms per call)" % args.rounds)
        print("| program | median | 90th percentile |")
        print("|---|---|---|")
        for which, label in (("app", "vantor, main menu, asleep"),
                             ("floor", "minimal ATK program (floor)")):
            t = sorted(times[which])
            print("| %s | %.3f | %.3f |" % (label, statistics.median(t), t[int(len(t) * 0.9)]))
        ratio = statistics.median(times["app"]) / statistics.median(times["floor"])
        print("app / floor: %.2f (goal: 2 or less)" % ratio)
    finally:
        for p in reversed(running):
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


def wait(what, name, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        got = what()
        if got:
            return got
        time.sleep(0.2)
    sys.exit("atspi_calls: waited %d s for %s" % (seconds, name))


if __name__ == "__main__":
    main()
