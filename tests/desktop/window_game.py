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


def catches(pid, signum):
    """Whether process `pid` has a handler of its own for signal `signum`."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (signum - 1) & 1 == 1
    except FileNotFoundError:
        pass
    return False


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
        # signal is only answered after that (until then it would end the game): wait until the
        # game catches it, however long a loaded machine takes.
        deadline = time.time() + 120
        while not catches(self.proc.pid, signal.SIGUSR1):
            expect(self.proc.poll() is None, "the game quit while starting")
            expect(time.time() < deadline, "the game did not get ready for snapshots within 120 s")
            time.sleep(0.05)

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

    # Snapshots until `cond` holds for one, or fails with `what` after `seconds`. A snapshot is
    # answered between frames, so every input sent before it has reached the game.
    def wait_for(self, cond, what, seconds, every=0.25):
        deadline = time.time() + seconds
        while True:
            snap = self.snapshot()
            if cond(snap):
                return snap
            if time.time() >= deadline:
                # What the game last showed says why it never came.
                print("last snapshot: buttons %s, Top %s" % (snap.get("buttons"), snap.get("Top")),
                      file=sys.stderr)
            expect(time.time() < deadline, what)
            time.sleep(every)

    # Clicks the button `name` at `point` once a tap can reach it.
    def press(self, name, point, seconds=30):
        self.wait_for(lambda s: name in s["buttons"], "%s cannot be pressed" % name, seconds)
        self.click(point)

    def mouse(self, *args):
        subprocess.check_call(["xdotool"] + list(args))

    # Returns once a whole frame has begun after this call, so the input sent before it has been
    # read: the game answers a snapshot at the end of the frame in which the signal came, and that
    # frame may have read its input just before the signal.
    def settle(self):
        self.snapshot()
        self.snapshot()

    # The pointer reaches the point in a frame before the button goes down, as a hand's would; the
    # caller waits for what the click does.
    def click(self, point):
        self.mouse("mousemove", "--window", self.window, *at(*point))
        self.settle()
        self.mouse("click", "1")

    # Each step of the drag lands in a frame of its own, however slowly the frames come.
    def drag(self, x0, x1, y):
        self.mouse("mousemove", "--window", self.window, *at(x0, y))
        self.mouse("mousedown", "1")
        self.settle()
        for k in range(1, 6):
            self.mouse("mousemove", "--window", self.window, *at(x0 + (x1 - x0) * k / 5, y))
            self.settle()
        self.mouse("mouseup", "1")

    # A key pressed and let go in the game's window, once the frame has begun.
    def key(self, name):
        self.settle()
        self.mouse("key", name)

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
