#!/usr/bin/python3
"""The reminder waiter asleep, beside the floor `sleep infinity`: wakes and memory while it waits.

The waiter runs as a desktop session starts it at login (`vantor --wait-reminders`, which
becomes the waiter program), on a private session bus with a stand-in notification service
(tests/window/notification_service.py), with one reminder pending an hour away. After a short
settling time both processes are watched for a while: their context switches (every time the
kernel ran them: a wake), their resident memory, and whether the waiter has mapped any of SDL,
libcurl, libsecret or ATK.

usage: dbus-run-session -- bench/waiter_idle.py BUILD_DIR [SECONDS]
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
HEAVY = ("libSDL2", "libcurl", "libsecret", "libatk")


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def mapped(pid):
    with open(f"/proc/{pid}/maps") as maps:
        names = {line.split()[-1] for line in maps if "/" in line}
    return sorted(n for n in names if any(h in os.path.basename(n) for h in HEAVY))


def main():
    build = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        sys.exit("run it inside dbus-run-session: a desktop session has a bus")
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        os.makedirs(data, mode=0o700)
        fire = datetime.datetime.now() + datetime.timedelta(hours=1)
        days = (fire - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
        with open(os.path.join(data, "reminders.jsonl"), "w") as out:
            out.write(json.dumps({"id": "rbench", "fireTime": days, "title": "Time to Workout!",
                                  "message": "Strength grows one rep at a time.",
                                  "data": "daily_reward"}) + "\n")
        service = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(SOURCE, "tests/window/notification_service.py"),
             os.path.join(tmp, "log")], stdout=subprocess.PIPE, text=True)
        service.stdout.readline()  # ready
        waiter = subprocess.Popen([os.path.join(build, "vantor"), "--wait-reminders",
                                   "--data-dir", data])
        floor = subprocess.Popen(["sleep", "infinity"])
        try:
            time.sleep(2)
            if waiter.poll() is not None:
                sys.exit(f"the waiter ended with status {waiter.returncode}")
            before = {p.pid: switches(p.pid) for p in (waiter, floor)}
            time.sleep(seconds)
            rows = []
            for name, p in (("floor: sleep infinity", floor), ("vantor --wait-reminders", waiter)):
                rows.append((name, switches(p.pid) - before[p.pid], rss_kb(p.pid)))
            heavy = mapped(waiter.pid)
        finally:
            for p in (waiter, floor, service):
                p.terminate()
                p.wait()
    print(f"{seconds:.0f} s asleep, one reminder an hour away")
    print(f"{'program':<26} {'wakes':>6} {'wakes/s':>8} {'RSS (MB)':>9}")
    for name, wakes, rss in rows:
        print(f"{name:<26} {wakes:>6} {wakes / seconds:>8.2f} {rss / 1024:>9.2f}")
    print("the waiter maps " + (", ".join(heavy) if heavy else "none of SDL, libcurl, libsecret, ATK"))


if __name__ == "__main__":
    main()
