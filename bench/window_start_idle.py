#!/usr/bin/env python3
"""Start and idle of the window app against a bare SDL floor, side by side in one run.

usage: bench/window_start_idle.py BUILD_DIR [--app PROGRAM] [--rounds N] [--idle-rounds N]
                                            [--idle-seconds S]

Runs under Xvfb (re-starts itself through xvfb-run when no DISPLAY is set). Both programs are
started alternately, which one goes first changing every round, so that the load of whatever
else runs on the machine falls on both alike; every figure is the median over the rounds.

Start: the time from spawning the program to the return of its first SDL_RenderPresent, and its
peak memory (VmHWM) at that moment, both stamped inside the program by
libbench_present_stamp.so (preloaded), which then ends it. Each start waits 0.3 s after the last
program ended, so that the X server has finished with it.
Idle: the program runs on its first screen at 30 frames a second; from 6 s after its first
frame (the app's house interstitial comes up over the main menu 3 s after launch and is painted
then), its CPU time (all threads, from /proc/PID/task/*/schedstat, in nanoseconds) is taken over S
seconds, and its thread count at the end.

Each row gives both medians (with the range), the ratio of the medians, and the median of the
ratios of the two runs of each round.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--app", help="the window app (default: BUILD/vantor)")
    p.add_argument("--rounds", type=int, default=21)
    p.add_argument("--idle-rounds", type=int, default=5)
    p.add_argument("--idle-seconds", type=float, default=10.0)
    return p.parse_args()


def env_for(stamp, data, exit_at_first):
    env = dict(os.environ)
    env["LD_PRELOAD"] = ARGS.stamp_lib
    env["VANTOR_BENCH_STAMP"] = stamp
    env["VANTOR_BENCH_EXIT"] = "1" if exit_at_first else "0"
    env["XDG_DATA_HOME"] = data
    for name in ("SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_RENDER_DRIVER"):
        env.pop(name, None)
    return env


def read_stamp(stamp):
    with open(stamp) as f:
        ns, kb = f.readline().split()
    return int(ns), int(kb)


def start_once(program):
    """Milliseconds to the first present and the peak kilobytes then."""
    # Xvfb is still letting go of the last program's window for a little while after it ends;
    # a start in that time is slowed by it, whichever program it is.
    time.sleep(0.3)
    with tempfile.TemporaryDirectory(prefix="vantor-bench-start-") as tmp:
        stamp = os.path.join(tmp, "stamp")
        env = env_for(stamp, os.path.join(tmp, "data"), True)
        t0 = time.monotonic_ns()
        subprocess.run([program], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30, check=False)
        ns, kb = read_stamp(stamp)
        return (ns - t0) / 1e6, kb


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def idle_once(program):
    """Per cent of one core and threads while idle on the first screen."""
    with tempfile.TemporaryDirectory(prefix="vantor-bench-idle-") as tmp:
        stamp = os.path.join(tmp, "stamp")
        env = env_for(stamp, os.path.join(tmp, "data"), False)
        proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not os.path.exists(stamp) and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(6)
            t0, c0 = time.monotonic_ns(), cpu_ns(proc.pid)
            time.sleep(ARGS.idle_seconds)
            t1, c1 = time.monotonic_ns(), cpu_ns(proc.pid)
            threads = len(os.listdir(f"/proc/{proc.pid}/task"))
        finally:
            proc.terminate()
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        return 100.0 * (c1 - c0) / (t1 - t0), threads


def row(name, app, floor, unit, digits):
    """One line of the table: both medians, their ratio, and the median of the ratios of the
    runs made side by side in each round (less swayed by the machine's load changing)."""
    a, f = statistics.median(app), statistics.median(floor)
    ratio = a / f if f else float("nan")
    paired = statistics.median(x / y for x, y in zip(app, floor) if y)

    def spread(xs):
        return f"{min(xs):.{digits}f}–{max(xs):.{digits}f}"

    print(f"| {name} | {a:.{digits}f} {unit} ({spread(app)}) | {f:.{digits}f} {unit} "
          f"({spread(floor)}) | {ratio:.2f}× | {paired:.2f}× |")


def main():
    programs = {"app": ARGS.app, "floor": ARGS.floor}
    for program in programs.values():
        if not os.access(program, os.X_OK):
            sys.exit(f"not built: {program}")
    start_once(ARGS.floor)  # warm the caches for both; not counted
    start_once(ARGS.app)
    starts = {"app": [], "floor": []}
    for i in range(ARGS.rounds):
        order = ["app", "floor"] if i % 2 == 0 else ["floor", "app"]
        for name in order:
            starts[name].append(start_once(programs[name]))
    idles = {"app": [], "floor": []}
    for i in range(ARGS.idle_rounds):
        order = ["app", "floor"] if i % 2 == 0 else ["floor", "app"]
        for name in order:
            idles[name].append(idle_once(programs[name]))

    print(f"{ARGS.rounds} start rounds, {ARGS.idle_rounds} idle rounds of "
          f"{ARGS.idle_seconds:g} s, interleaved; medians (min–max)")
    print("| measure | app | floor | ratio | paired ratio |")
    print("|---|---|---|---|---|")
    row("start to the first painted frame", [s[0] for s in starts["app"]],
        [s[0] for s in starts["floor"]], "ms", 1)
    row("peak memory at the first frame", [s[1] / 1024 for s in starts["app"]],
        [s[1] / 1024 for s in starts["floor"]], "MB", 1)
    row("idle CPU, % of one core", [s[0] for s in idles["app"]],
        [s[0] for s in idles["floor"]], "%", 3)
    row("threads while idle", [s[1] for s in idles["app"]],
        [s[1] for s in idles["floor"]], "", 0)


if __name__ == "__main__":
    ARGS = parse()
    build = os.path.abspath(ARGS.build)
    ARGS.app = os.path.abspath(ARGS.app or os.path.join(build, "vantor"))
    ARGS.floor = os.path.join(build, "bench", "start", "bench_sdl_floor")
    ARGS.stamp_lib = os.path.join(build, "bench", "start", "libbench_present_stamp.so")
    if not os.environ.get("DISPLAY"):
        if shutil.which("xvfb-run") is None:
            sys.exit("needs Xvfb: apt-get install xvfb")
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                               sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    main()
