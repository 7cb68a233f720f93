"""The game in a real window for tests that play it with xdotool under Xvfb: start it, click and
drag at reference coordinates, ask for its snapshot (it prints one on SIGUSR1), take screenshots,
and stop it, failing on any error it logged."""
import json
import os
import signal
import subprocess
import sys
import time

# The window is 540x960: half the 1080x1920 reference screen the layouts are written for.
SCALE = 0.5


def at(x, y):
    return str(int(x * SCALE)), str(int(y * SCALE))


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def shown(snap):
    return {name for name, on in snap["screens"].items() if on}


class WindowGame:
    def __init__(self, binary, data, args, shots=None):
        self.shots = shots
        if shots:
            os.makedirs(shots, exist_ok=True)
        self.out = open(os.path.join(data, "stdout"), "w+")
        self.err = open(os.path.join(data, "stderr"), "w+")
        self.proc = subprocess.Popen([binary, "--data-dir", data, "--log-level", "error"] + args,
                                     stdout=self.out, stderr=self.err)
        self.window = subprocess.check_output(
            ["xdotool", "search", "--sync", "--onlyvisible", "--name", "Rollway"],
            timeout=30).split()[0].decode()
        self.lines = 0
        # The window opens while the sound and the scene are still being made, and the snapshot
        # signal is only answered after that (until then it would end the game).
        time.sleep(4)

    def snapshot(self):
        self.proc.send_signal(signal.SIGUSR1)
        deadline = time.time() + 10
        while time.time() < deadline:
            self.out.seek(0)
            lines = self.out.read().splitlines()
            if len(lines) > self.lines:
                self.lines = len(lines)
                return json.loads(lines[-1])
            expect(self.proc.poll() is None, "the game quit")
            time.sleep(0.05)
        raise Failure("no snapshot within 10 s")

    # Snapshots until `cond` holds for one, or fails with `what` after `seconds`.
    def wait_for(self, cond, what, seconds):
        deadline = time.time() + seconds
        while True:
            snap = self.snapshot()
            if cond(snap):
                return snap
            expect(time.time() < deadline, what)
            time.sleep(0.25)

    def mouse(self, *args):
        subprocess.check_call(["xdotool"] + list(args))

    def click(self, point, pause=0.6):
        self.mouse("mousemove", "--window", self.window, *at(*point))
        time.sleep(0.1)
        self.mouse("click", "1")
        time.sleep(pause)

    def drag(self, x0, x1, y):
        self.mouse("mousemove", "--window", self.window, *at(x0, y))
        self.mouse("mousedown", "1")
        for k in range(1, 6):
            self.mouse("mousemove", "--window", self.window, *at(x0 + (x1 - x0) * k / 5, y))
            time.sleep(0.05)
        self.mouse("mouseup", "1")
        time.sleep(0.2)

    def screenshot(self, name):
        if self.shots:
            subprocess.call(["import", "-window", "root", os.path.join(self.shots, name + ".png")])

    # Stops the game; the errors it logged, one a line.
    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.err.seek(0)
        return [l for l in self.err.read().splitlines() if "[error]" in l]


def run(name, play):
    """Runs play(), then fails on a broken expectation or on any error the game logged."""
    errors = []
    try:
        errors = play()
    except Failure as f:
        print("%s: %s" % (name, f), file=sys.stderr)
        sys.exit(1)
    if errors:
        print("%s: the game logged errors:\n%s" % (name, "\n".join(errors)), file=sys.stderr)
        sys.exit(1)
    print(name + " passed")
