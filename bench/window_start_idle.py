#!/usr/bin/env python3
"""Start and sleep of the window app against bare SDL floors, side by side in one run, on the
desktop people run it on and, as a second set of rows, without a session bus.

usage: bench/window_start_idle.py BUILD_DIR [--app PROGRAM] [--rounds N] [--idle-rounds N]
                                            [--idle-seconds S] [--days N]

The program measured is `vantor` itself, started as the desktop's launcher starts it (`Exec=vantor`,
no argument), its data folder found through XDG_DATA_HOME (a home of its own per run). With a bus
means what every GNOME, KDE or Xfce
session gives a program: the script re-starts itself inside dbus-run-session and Xvfb
(1280 x 1024 x 24), with the accessibility bus up (at-spi-bus-launcher), a stand-in for the
desktop's notification service (tests/window/notification_service.py) and a WebDAV
folder on loopback (tests/sync/webdav-server.sh) that each data folder of the app is set up to
sync with (`vantor --sync-to`, its app password in the data folder's file: no keyring runs).
Without a bus: the same X server, every bus address taken out of the environment (no
bridge, no notifications; the sync still set up). The floors run in the same environment.

Both kinds of run are interleaved round by round, the order turning every round, so that the
load of whatever else runs on the machine falls on each alike; every figure is the median over
the rounds, with the lowest and highest.

Start: from spawning the program to the return of its first SDL_RenderPresent, and its peak
memory (VmHWM) then, both stamped inside the program by libbench_present_stamp.so (preloaded),
which then ends it; on a fresh data folder, and on one holding a log of --days days (default
100,000). Floor: bench/start/bench_sdl_floor (a bare SDL2 + SDL_ttf window painting one line).
Each start waits 0.3 s after the last program ended, so that the X server has finished with it.

Asleep: the app on its main menu (its house advert closed with Escape, as a person does) and
during the first rest of a first training day (reached by keyboard, as tests/window/
keyboard_day.sh does), from 3 s after it got there (the start's sync done; in a rest 12 s, by
when the audio device the last key's click opened is closed again) over S seconds:
its wakes (voluntary context switches of all its threads, /proc/PID/task/*/status) and its CPU
time (schedstat), a second. Floors: the bare window blocked in SDL_WaitEvent (0 wakes), and
the bare window repainting a number once a second (`bench_sdl_floor --tick`).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TITLE = "Vantor Chest Workout"
SUFFIX = " - " + TITLE
PASSWORD = "bench-secret"
BUS_VARIABLES = ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--app", help="the window app (default: BUILD/vantor)")
    p.add_argument("--rounds", type=int, default=15)
    p.add_argument("--idle-rounds", type=int, default=5)
    p.add_argument("--idle-seconds", type=float, default=10.0)
    p.add_argument("--days", type=int, default=100000)
    p.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    return p.parse_args()


# [SECTION] The desktop: buses, the notification service, the WebDAV folder


class Desktop:
    def __init__(self, tmp):
        self.tmp = tmp
        self.children = []
        runtime = os.path.join(tmp, "run")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        os.environ["GSETTINGS_BACKEND"] = "memory"
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        log = os.path.join(tmp, "notifications.log")
        ready = os.path.join(tmp, "notify.ready")
        with open(ready, "w") as out:
            self.spawn(["/usr/bin/python3",
                        os.path.join(SOURCE, "tests/window/notification_service.py"), log],
                       stdout=out)
        wait_for(lambda: "ready" in open(ready).read(), 30, "the notification service")
        os.chmod(tmp, 0o755)  # as root the server's workers run as nobody
        self.servers = []

    def webdav(self):
        """The address of a new WebDAV folder of its own."""
        server = os.path.join(self.tmp, f"webdav-{len(self.servers)}")
        port = subprocess.run(
            ["bash", os.path.join(SOURCE, "tests/sync/webdav-server.sh"), "start", server,
             "alice"], input=PASSWORD, capture_output=True, text=True, check=True).stdout.strip()
        self.servers.append(server)
        return f"http://127.0.0.1:{port}/dav/"

    def spawn(self, argv, **kw):
        self.children.append(subprocess.Popen(argv, stderr=subprocess.DEVNULL, **kw))

    def close(self):
        for server in self.servers:
            subprocess.run(["bash", os.path.join(SOURCE, "tests/sync/webdav-server.sh"), "stop",
                            server], capture_output=True)
        for child in self.children:
            child.terminate()
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()


def wait_for(what, seconds, name):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if what():
                return
        except OSError:
            pass
        time.sleep(0.05)
    sys.exit(f"window_start_idle: {name} did not come up")


# [SECTION] Data folders


def save_file(days):
    """A save file as the app writes it, with `days` logged days."""
    lines = ["[save1]", "Firsttime=0", "Progress=523", f"Total={days * 30}", f"Day={days}",
             "Nextworkout=46000", "[Date]"]
    lines += [f'{i}="{1 + i % 28}/{1 + i // 28 % 12}/{1900 + i // 336}"' for i in range(days)]
    lines.append("[Dailytotal]")
    lines += [f"{i}={30 + i % 50}" for i in range(days)]
    return "\n".join(lines) + "\n"


class Folders:
    """Template data folders, each set up to sync with a WebDAV folder of its own (a fresh folder
    stays fresh); copied for each run."""

    def __init__(self, tmp, desktop, days):
        self.tmp = tmp
        self.templates = {}
        for name, text in (("fresh", None), ("days", save_file(days))):
            folder = os.path.join(tmp, "template-" + name)
            os.makedirs(folder, mode=0o700)
            if text is not None:
                with open(os.path.join(folder, "savedata.ini"), "w") as f:
                    f.write(text)
            env = without_bus(dict(os.environ))  # the password goes to the folder's file
            subprocess.run([ARGS.app, "--data-dir", folder, "--sync-to", desktop.webdav(),
                            "--sync-user", "alice"], input=PASSWORD + "\n", env=env,
                           capture_output=True, text=True, timeout=120)
            self.templates[name] = folder
        self.count = 0

    def copy(self, name):
        """A home of its own whose data folder (XDG_DATA_HOME/Vantor/ChestWorkout) is a copy of
        the template: the app is started as the desktop's launcher starts it, with no argument."""
        self.count += 1
        home = os.path.join(self.tmp, f"home-{self.count}")
        shutil.copytree(self.templates[name], os.path.join(home, "Vantor", "ChestWorkout"),
                        copy_function=shutil.copy2)
        return home


def without_bus(env):
    for name in BUS_VARIABLES:
        env.pop(name, None)
    env["XDG_RUNTIME_DIR"] = EMPTY_RUNTIME
    return env


# [SECTION] Runs


def env_for(stamp, bus, exit_at_first, home=None):
    env = dict(os.environ)
    if home is not None:
        env["XDG_DATA_HOME"] = home
    env["LD_PRELOAD"] = ARGS.stamp_lib
    env["VANTOR_BENCH_STAMP"] = stamp
    env["VANTOR_BENCH_EXIT"] = "1" if exit_at_first else "0"
    env["SDL_AUDIODRIVER"] = "dummy"
    for name in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE"):
        env.pop(name, None)
    return env if bus else without_bus(env)


def read_stamp(stamp):
    with open(stamp) as f:
        ns, kb = f.readline().split()
    return int(ns), int(kb)


def argv_of(program):
    return [ARGS.app] if program == "app" else [ARGS.floor]


def start_once(program, bus, folder=None):
    """Milliseconds to the first present and the peak megabytes then."""
    time.sleep(0.3)
    stamp = os.path.join(TMP, "stamp")
    if os.path.exists(stamp):
        os.remove(stamp)
    t0 = time.monotonic_ns()
    subprocess.run(argv_of(program), env=env_for(stamp, bus, True, folder),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)
    ns, kb = read_stamp(stamp)
    return (ns - t0) / 1e6, kb / 1024


def counters(pid):
    """Voluntary context switches and CPU nanoseconds of all the process's threads."""
    switches = cpu = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return switches, cpu


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def title_of(window):
    return xdotool("getwindowname", window)


def drive_to(window, where, proc):
    """Brings the app from its start to `where` (menu or rest) with the keyboard."""

    def await_title(want, seconds=60):
        wait_for(lambda: proc.poll() is None and title_of(window) == want, seconds,
                 f'the app\'s "{want}"')

    def press(keys, want):
        xdotool("key", *keys.split())
        for _ in range(60):
            xdotool("key", "Return")
            end = time.monotonic() + 1
            while time.monotonic() < end:
                if title_of(window) == want:
                    return
                time.sleep(0.1)
        sys.exit(f'window_start_idle: "{keys}" did not bring "{want}" but "{title_of(window)}"')

    await_title("Advert" + SUFFIX)
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "Escape")
    await_title(TITLE)
    if where == "rest":
        press("Tab", "Question" + SUFFIX)
        xdotool("type", "12")
        xdotool("key", "Return")
        await_title("Training" + SUFFIX)
        press("Tab", "Set" + SUFFIX)
        press("Tab Tab", "Rest" + SUFFIX)


def asleep_once(program, bus, where):
    """Wakes a second and CPU milliseconds a second, asleep on `where`."""
    stamp = os.path.join(TMP, "stamp")
    if os.path.exists(stamp):
        os.remove(stamp)
    folder = FOLDERS.copy("fresh") if program == "app" else None
    argv = argv_of(program) if program == "app" else [ARGS.floor] + (
        ["--tick"] if program == "tick" else [])
    proc = subprocess.Popen(argv, env=env_for(stamp, bus, False, folder), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.exists(stamp), 30, "the first frame")
        if program == "app":
            window = ""
            end = time.monotonic() + 30
            while not window and time.monotonic() < end:
                window = xdotool("search", "--pid", str(proc.pid), "--name", TITLE).split("\n")[0]
                time.sleep(0.1)
            drive_to(window, where, proc)
        # The start's sync is done by then, and, in a rest, the audio device that the last key's
        # click opened is closed again (after 10 s of silence).
        time.sleep(12 if where == "rest" else 3)
        s0, c0 = counters(proc.pid)
        t0 = time.monotonic_ns()
        time.sleep(ARGS.idle_seconds)
        s1, c1 = counters(proc.pid)
        t1 = time.monotonic_ns()
        span = (t1 - t0) / 1e9
        return (s1 - s0) / span, (c1 - c0) / 1e6 / span
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# [SECTION] Figures


def spread(xs, digits):
    return f"{min(xs):.{digits}f}–{max(xs):.{digits}f}"


def row(name, app, floor, unit, digits, goal=""):
    if not app or (floor is not None and not floor):
        return  # not measured in this run (--rounds 0 or --idle-rounds 0)
    a = statistics.median(app)
    if floor is None:
        print(f"| {name} | {a:.{digits}f} {unit} ({spread(app, digits)}) | — | — | {goal} |")
        return
    f = statistics.median(floor)
    ratio = f"{a / f:.2f}×" if f else "—"
    print(f"| {name} | {a:.{digits}f} {unit} ({spread(app, digits)}) | {f:.{digits}f} {unit} "
          f"({spread(floor, digits)}) | {ratio} | {goal} |")


def measure(bus):
    starts = {"app": [], "days": [], "floor": []}
    for i in range(ARGS.rounds):
        order = ["app", "days", "floor"]
        order = order[i % 3:] + order[:i % 3]
        for name in order:
            if name == "floor":
                starts[name].append(start_once("floor", bus))
            else:
                folder = FOLDERS.copy("fresh" if name == "app" else "days")
                time.sleep(0.1)
                starts[name].append(start_once("app", bus, folder))
    asleep = {k: [] for k in ("menu", "rest", "block", "tick")}
    for i in range(ARGS.idle_rounds):
        order = ["menu", "rest", "block", "tick"]
        order = order[i % 4:] + order[:i % 4]
        for name in order:
            program = "app" if name in ("menu", "rest") else name
            asleep[name].append(asleep_once(program, bus, name))
    return starts, asleep


def report(bus, starts, asleep):
    print()
    print(("With a session bus, the accessibility bus up, a notification service and the sync set "
           "up" if bus else "Without a session bus (the same X server; the sync set up)") +
          f": {ARGS.rounds} start rounds, {ARGS.idle_rounds} rounds asleep of "
          f"{ARGS.idle_seconds:g} s, interleaved; medians (lowest–highest)")
    print()
    print("| measure | app | floor | ratio | goal |")
    print("|---|---|---|---|---|")
    wakes = lambda k: [x[0] for x in asleep[k]]
    cpu = lambda k: [x[1] for x in asleep[k]]
    row("idle on the main menu: wakes a second (floor: blocked in SDL_WaitEvent)",
        wakes("menu"), wakes("block"), "", 2, "≤ 1")
    row("idle on the main menu: CPU (floor: a number repainted once a second)",
        cpu("menu"), cpu("tick"), "ms/s", 3, "≤ 1.5×")
    row("during a rest: wakes a second (floor: a number repainted once a second)",
        wakes("rest"), wakes("tick"), "", 2, "≤ 3")
    row("during a rest: CPU", cpu("rest"), cpu("tick"), "ms/s", 3, "≤ 1.5×")
    row("start to the first present", [s[0] for s in starts["app"]],
        [s[0] for s in starts["floor"]], "ms", 1, "≤ 1.2×")
    row("peak memory at the first present", [s[1] for s in starts["app"]],
        [s[1] for s in starts["floor"]], "MB", 1, "≤ 1.3×")
    row(f"start with {ARGS.days:,} logged days", [s[0] for s in starts["days"]],
        [s[0] for s in starts["floor"]], "ms", 1, "≤ 1.5×")
    size = len(save_file(ARGS.days).encode()) / 1e6 / 1.048576
    floor_mb = statistics.median([s[1] for s in starts["floor"]])
    row(f"peak memory with {ARGS.days:,} logged days (file {size:.1f} MB)",
        [s[1] for s in starts["days"]], [s[1] for s in starts["floor"]], "MB", 1,
        f"≤ floor + 3× the file = {floor_mb + 3 * size:.1f} MB")


def main():
    for program in (ARGS.app, ARGS.floor):
        if not os.access(program, os.X_OK):
            sys.exit(f"not built: {program}")
    desktop = Desktop(TMP)
    global FOLDERS
    try:
        FOLDERS = Folders(TMP, desktop, ARGS.days)
        start_once("floor", True)  # warm the caches; not counted
        start_once("app", True, FOLDERS.copy("fresh"))
        with_bus = measure(True)
        no_bus = measure(False)
    finally:
        desktop.close()
    report(True, *with_bus)
    report(False, *no_bus)


if __name__ == "__main__":
    ARGS = parse()
    build = os.path.abspath(ARGS.build)
    ARGS.app = os.path.abspath(ARGS.app or os.path.join(build, "vantor"))
    ARGS.floor = os.path.join(build, "bench", "start", "bench_sdl_floor")
    ARGS.stamp_lib = os.path.join(build, "bench", "start", "libbench_present_stamp.so")
    if not ARGS.inside:
        for tool in ("xvfb-run", "dbus-run-session", "xdotool"):
            if shutil.which(tool) is None:
                sys.exit(f"needs {tool} (scripts/install-deps.sh installs it)")
        # A session bus of the bench's own that starts no service by itself: the accessibility
        # bus and the notification service are started here, and no keyring of the machine's
        # is woken by the sync's look for one.
        config = tempfile.NamedTemporaryFile("w", prefix="vantor-bench-bus-", suffix=".conf",
                                             delete=False)
        config.write(BUS_CONFIG)
        config.close()
        os.environ["VANTOR_BENCH_BUS_CONFIG"] = config.name
        os.execvp("dbus-run-session",
                  ["dbus-run-session", f"--config-file={config.name}", "--", "xvfb-run", "-a",
                   "-s", "-screen 0 1280x1024x24",
                   sys.executable, os.path.abspath(__file__), "--inside"] + sys.argv[1:])
    os.remove(os.environ.pop("VANTOR_BENCH_BUS_CONFIG"))
    with tempfile.TemporaryDirectory(prefix="vantor-bench-window-") as TMP:
        EMPTY_RUNTIME = os.path.join(TMP, "no-bus")
        os.makedirs(EMPTY_RUNTIME, mode=0o700)
        main()
