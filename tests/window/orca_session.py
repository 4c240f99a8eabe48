"""A blind person's desktop for the checks: a private X server, the accessibility bus, a speech
server and Orca, started in that order (Orca before the app, as on a desktop), all inside the
session bus of the dbus-run-session this runs under. What Orca speaks is read back from its
debug file (each utterance it hands the speech server), which tells what a person would have
heard, in order.

The speech server speaks into nothing: its one voice is a command that does nothing, and the
sound it would play goes to ALSA's null device, so no sound card is needed and no utterance ever
keeps Orca waiting. VANTOR_KEEP_SESSION=1 keeps the session's files (Orca's whole log) after."""
import ctypes
import html
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Orca stalls for good right after it starts unless its runtime folder is private and its
# settings are kept in memory (no dconf).
SPEECHD_CONF = """LogLevel 2
LogDir "{log}"
AudioOutputMethod "alsa"
AddModule "quiet" "sd_generic" "quiet.conf"
DefaultModule quiet
"""
QUIET_CONF = """AudioOutputMethod "alsa"
GenericExecuteSynth "true"
AddVoice "en" "MALE1" "quiet"
DefaultVoice "quiet"
"""
ALSA_NULL = "pcm.!default { type null }\nctl.!default { type hw card 0 }\n"


# What Orca hands the speech server, one utterance a line, as SSML; a say-all's too.
SPOKEN = re.compile(r"SPEECH DISPATCHER: Speaking '<speak>(.*)</speak>' *$", re.M)
MARK = re.compile(r"<[^>]*>")

# Orca as its own program runs it, but with its debug file written line by line: Orca leaves the
# file to Python's buffering, so what it spoke would reach the file only kilobytes later.
ORCA = """import builtins, runpy, sys
log = sys.argv[1]
plain = builtins.open
def opened(file, mode="r", buffering=-1, *args, **kw):
    return plain(file, mode, 1 if file == log else buffering, *args, **kw)
builtins.open = opened
sys.argv = ["/usr/bin/orca", "-u", sys.argv[2], "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _own_group_dying_with_us():
    """In a child before it runs: a process group of its own, ended when this script ends, how
    ever it ends (Orca refuses to start while another of the same user runs)."""
    os.setsid()
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Session:
    def __init__(self, tag):
        self.dir = tempfile.mkdtemp(prefix="vantor-%s-" % tag)
        self.runtime = os.path.join(self.dir, "run")
        os.mkdir(self.runtime, 0o700)
        self.log = os.path.join(self.dir, "orca.log")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, GSETTINGS_BACKEND="memory",
                        HOME=self.dir, NO_AT_BRIDGE="0")
        for k in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "NO_AT_BRIDGE", "DISPLAY"):
            self.env.pop(k, None)
        self.processes = []
        self.read = 0  # how many spoken lines have been taken
        self.spoken = []

    def start(self, what, argv, env=None, output=None, **kw):
        """Starts a process of the session, in a process group of its own; `output`: the file
        its output goes to (else nowhere), or subprocess.PIPE."""
        out = (output if output == subprocess.PIPE else open(output, "wb")) if output \
            else subprocess.DEVNULL
        p = subprocess.Popen(argv, env=env or self.env, preexec_fn=_own_group_dying_with_us,
                             stdout=out, stderr=out, **kw)
        if output and output != subprocess.PIPE:
            out.close()
        self.processes.append((what, p))
        return p

    def __enter__(self):
        # A check ended by a signal (its time ran out) still ends what it started.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by a signal"))
        try:
            self.open()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def open(self):
        # The X server picks a free display and says which.
        r, w = os.pipe()
        self.start("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("the X server did not start")
            display += chunk
        os.close(r)
        self.env["DISPLAY"] = ":" + display.decode().strip()
        self.start("the accessibility bus", ["/usr/libexec/at-spi-bus-launcher",
                                             "--launch-immediately"])
        conf = os.path.join(self.dir, "speechd")
        os.makedirs(os.path.join(conf, "modules"))
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF.format(log=os.path.join(self.dir, "speechd-log")))
        with open(os.path.join(conf, "modules", "quiet.conf"), "w") as f:
            f.write(QUIET_CONF)
        alsa = os.path.join(self.dir, "asound.conf")
        with open(alsa, "w") as f:
            f.write(ALSA_NULL)
        socket = os.path.join(self.runtime, "speech-dispatcher", "speechd.sock")
        self.start("the speech server", ["speech-dispatcher", "-s", "-t", "0", "-C", conf,
                                         "-c", "unix_socket", "-S", socket],
                   env=dict(self.env, ALSA_CONFIG_PATH=alsa))
        self.wait_for(lambda: os.path.exists(socket), "the speech server's socket")
        # Orca will not start while another Orca of the same user runs (it asks pgrep), though
        # each session is a desktop of its own: checks that run side by side (other builds'
        # tests, on one machine) would stop each other. Orca's pgrep finds none.
        bin_dir = os.path.join(self.dir, "bin")
        os.mkdir(bin_dir)
        with open(os.path.join(bin_dir, "pgrep"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bin_dir, "pgrep"), 0o755)
        self.start("Orca", ["/usr/bin/python3", "-c", ORCA, self.log,
                            os.path.join(self.dir, "orca-prefs")],
                   env=dict(self.env, PATH=bin_dir + os.pathsep + self.env.get("PATH", "")))
        self.hear(r"Screen reader on\.", 60)

    def __exit__(self, *exc):
        for what, p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for what, p in reversed(self.processes):
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        if exc[0] is not None and os.path.exists(self.log):
            print("what Orca spoke:")
            for line in self.lines():
                print("   ", line)
        if os.environ.get("VANTOR_KEEP_SESSION"):
            print("the session's files (Orca's log, the app's output):", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def wait_for(self, what, name, seconds=30):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            got = what()
            if got:
                return got
            self.alive()
            time.sleep(0.05)
        raise AssertionError("waited %d s for %s" % (seconds, name() if callable(name) else name))

    def alive(self):
        for what, p in self.processes:
            if p.poll() is not None:
                raise AssertionError("%s ended (status %s)" % (what, p.returncode))

    def lines(self):
        """Every line Orca spoke so far."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [html.unescape(MARK.sub("", m.group(1))) for m in SPOKEN.finditer(text)]

    def log_text(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def never_lost(self):
        """Asserts that Orca's log holds none of what it writes when it takes the app for one that
        does not act (a frame without SENSITIVE) or loses the object it was on."""
        log = self.log_text()
        for wrong in ["frame grayed", "locusOfFocus is dead", "Locus of focus is dead"]:
            assert wrong not in log, "Orca: " + wrong

    def hear(self, pattern, seconds=30):
        """Waits until Orca speaks a line matching `pattern` after the lines heard so far, and
        takes the lines up to it; returns that line."""
        want = re.compile(pattern)

        def spoken():
            lines = self.lines()
            for i in range(self.read, len(lines)):
                if want.search(lines[i]):
                    self.spoken.extend(lines[self.read:i + 1])
                    self.read = i + 1
                    return lines[i]
            return None
        return self.wait_for(spoken, lambda: "Orca to say /%s/; since the last line heard it said %s"
                             % (pattern, self.lines()[self.read:]), seconds)
