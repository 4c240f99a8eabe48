#!/usr/bin/env python3
"""Writes desktop/first_frame.order: the functions of `vantor` that its start runs up to the
first present, which the link places side by side at the head of the program's code.

usage: bench/start/first_frame_order.py BUILD_DIR

Why: the kernel maps a program's code in blocks of 64 KB around each page first run, so a start
that runs a few hundred functions spread over all of the program's 1.8 MB of code has nearly all
of it resident at the first frame. Placed together they take a few blocks (bench/README.md).

How: `vantor` runs under callgrind as the desktop's launcher starts it, on a fresh data folder and
on one with 20,000 logged days, with and without a session bus, each ended at its first
SDL_RenderPresent by bench/start/libbench_present_stamp.so; every function of the program that
ran in any of them is listed (its symbol name, one a line), in the order of the program's code.
A function missing from the list is only placed after the listed ones: a stale list costs memory,
never correctness. Run it again after a change to what the start runs.
Needs valgrind, xvfb-run and dbus-run-session.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ORDER = os.path.join(SOURCE, "desktop", "first_frame.order")


def save_file(days):
    lines = ["[save1]", "Firsttime=0", "Progress=523", f"Total={days * 30}", f"Day={days}",
             "Nextworkout=46000", "[Date]"]
    lines += [f'{i}="{1 + i % 28}/{1 + i // 28 % 12}/{1900 + i // 336}"' for i in range(days)]
    lines.append("[Dailytotal]")
    lines += [f"{i}={30 + i % 50}" for i in range(days)]
    return "\n".join(lines) + "\n"


def functions_run(build, tmp, name, days, bus):
    """The (mangled) names of the program's functions that one start ran."""
    home = os.path.join(tmp, "home-" + name)
    folder = os.path.join(home, "Vantor", "ChestWorkout")
    os.makedirs(folder)
    if days:
        with open(os.path.join(folder, "savedata.ini"), "w") as f:
            f.write(save_file(days))
    out = os.path.join(tmp, name + ".callgrind")
    env = dict(os.environ, XDG_DATA_HOME=home, VANTOR_BENCH_EXIT="1",
               VANTOR_BENCH_STAMP=os.path.join(tmp, name + ".stamp"),
               LD_PRELOAD=os.path.join(build, "bench", "start", "libbench_present_stamp.so"))
    argv = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "valgrind", "--tool=callgrind",
            "--demangle=no", f"--callgrind-out-file={out}", os.path.join(build, "vantor")]
    if bus:
        argv = ["dbus-run-session", "--"] + argv
    else:
        for variable in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            env.pop(variable, None)
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600, check=False)
    if not os.path.exists(env["VANTOR_BENCH_STAMP"]):
        sys.exit(f"first_frame_order: the start '{name}' showed no first frame")
    objects, names, current, ran = {}, {}, None, set()
    pattern = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
    with open(out) as f:
        for line in f:
            m = pattern.match(line.rstrip("\n"))
            if not m:
                continue
            kind, key, text = m.groups()
            if kind.endswith("ob"):
                if text:
                    objects[key] = text
                if kind == "ob":
                    current = objects[key]
            else:
                if text:
                    names[key] = text
                if kind == "fn" and current is not None and os.path.basename(current) == "vantor":
                    ran.add(names[key])
    return ran


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    for tool in ("valgrind", "xvfb-run", "dbus-run-session"):
        if shutil.which(tool) is None:
            sys.exit(f"needs {tool}")
    ran = set()
    with tempfile.TemporaryDirectory(prefix="vantor-order-") as tmp:
        for name, days, bus in (("fresh-bus", 0, True), ("fresh", 0, False),
                                ("days-bus", 20000, True)):
            ran |= functions_run(build, tmp, name, days, bus)
    # In the order of the program's code, as the compiler and the link first placed them.
    nm = subprocess.run(["nm", "--defined-only", os.path.join(build, "vantor")],
                        capture_output=True, text=True, check=True).stdout
    address = {}
    for line in nm.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            address.setdefault(parts[2], int(parts[0], 16))
    listed = sorted((address[n], n) for n in ran if n in address)
    with open(ORDER, "w") as f:
        f.write("".join(n + "\n" for _, n in listed))
    print(f"{len(listed)} functions in {os.path.relpath(ORDER, SOURCE)}")


if __name__ == "__main__":
    main()
