#!/usr/bin/env python3
"""Both rewarded videos in a real window, with real mouse clicks (xdotool under Xvfb), on the house
provider with a short load and a short clip: from the menu the free rainbow run is watched and the
menu comes back with it on; then a run dies, the revive is watched and the run rolls on with its
countdown. The game prints its snapshot on SIGUSR1; each step checks it.

Usage: rewarded.py BINARY [SCREENSHOT_DIR]   (run it under xvfb-run; see rewarded.sh)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

binary = sys.argv[1]
shots = sys.argv[2] if len(sys.argv) > 2 else None
if shots:
    os.makedirs(shots, exist_ok=True)
# The window is 540x960: half the 1080x1920 reference screen the layouts are written for.
SCALE = 0.5
# Where the buttons are, in reference units.
WATCH = (850, 660)
PLAY = (540, 1290)
REVIVE = (540, 1010)
CLOSE = (970, 110)
REWARD_AFTER = 2


def at(x, y):
    return str(int(x * SCALE)), str(int(y * SCALE))


def fail(what):
    print("rewarded: " + what, file=sys.stderr)
    sys.exit(1)


def expect(cond, what):
    if not cond:
        fail(what)


def shown(snap):
    return {name for name, on in snap["screens"].items() if on}


class Game:
    def __init__(self, data, config):
        self.out = open(os.path.join(data, "stdout"), "w+")
        self.err = open(os.path.join(data, "stderr"), "w+")
        self.proc = subprocess.Popen(
            [binary, "--data-dir", data, "--seed", "6", "--log-level", "error", "--scene", "1",
             "--ads", "house", "--config", config],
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
            if self.proc.poll() is not None:
                fail("the game quit")
            time.sleep(0.05)
        fail("no snapshot within 10 s")

    # Snapshots until `cond` holds for one, or fails with `what` after `seconds`.
    def wait_for(self, cond, what, seconds):
        deadline = time.time() + seconds
        while True:
            snap = self.snapshot()
            if cond(snap):
                return snap
            expect(time.time() < deadline, what)
            time.sleep(0.25)

    def click(self, point, pause=0.6):
        subprocess.check_call(["xdotool", "mousemove", "--window", self.window, *at(*point)])
        time.sleep(0.1)
        subprocess.check_call(["xdotool", "click", "1"])
        time.sleep(pause)

    def screenshot(self, name):
        if shots:
            subprocess.call(["import", "-window", "root", os.path.join(shots, name + ".png")])


def video_ready(snap):
    return snap["FreeTrackAdManager"]["adCanBeShown"]


def watch_clip(game, name):
    """The house clip shows over everything; once the reward is earned it is closed."""
    snap = game.wait_for(lambda s: s["HouseClip"]["showing"], "the clip did not start", 5)
    expect("HouseClip" in shown(snap), "the clip's screen is not shown")
    expect(snap["HouseClip"]["skipButton"], "no skip button before the reward")
    expect(snap["HouseClip"]["countdown"].startswith("Reward in"), "no countdown in the clip")
    game.screenshot(name)
    snap = game.wait_for(lambda s: s["HouseClip"]["closeButton"], "the reward never came",
                         REWARD_AFTER + 5)
    game.screenshot(name + "-earned")
    game.click(CLOSE, pause=0.3)


with tempfile.TemporaryDirectory() as data:
    # A returning player on the on-screen slider, whose last run used up the rainbow mode.
    subprocess.run([binary, "--headless", "--data-dir", data, "--log-level", "off", "--script", "-"],
                   input="pref set IsGameNew int 1\npref set GyroEnabled int 0\n"
                         "pref set NeonRainbow int 0\nquit\n",
                   text=True, check=True, stdout=subprocess.DEVNULL)
    config = os.path.join(data, "rollway.conf")
    with open(config, "w") as f:
        f.write("# a quick house provider\nads.house.loadDelay = 0.5\n"
                "ads.house.rewardAfter = %d\n" % REWARD_AFTER)

    game = Game(data, config)
    try:
        snap = game.wait_for(video_ready, "no video became ready on the menu", 10)
        expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "not on the menu: %s" % shown(snap))
        expect(snap["DateTimer"]["text"] == "", "the rainbow mode shows as on")
        expect(snap["DateTimer"]["buttonInteractable"], "the free-run offer cannot be pressed")
        expect(snap["FreeTrackAdManager"]["overlayAlpha"] == 0, "the free-run offer is dimmed")
        game.screenshot("menu")

        game.click(WATCH, pause=0.3)
        watch_clip(game, "free-run-clip")
        snap = game.wait_for(lambda s: s["DateTimer"]["text"] == "ACTIVE",
                             "the menu did not come back with the mode on", 5)
        expect(snap["prefs"].get("NeonRainbow") == 1, "the free run was not stored")
        expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "not back on the menu: %s"
               % shown(snap))
        expect(not snap["DateTimer"]["buttonInteractable"], "the offer can be taken twice")
        game.screenshot("menu-active")

        game.click(PLAY, pause=1)
        snap = game.snapshot()
        expect(snap["Top"]["isGamePlaying"], "PLAY did not start a run")
        # Unsteered, this seed's track ends the run about ten seconds in.
        snap = game.wait_for(lambda s: "HighScore" in shown(s) and video_ready(s),
                             "no death screen with a video within 60 s", 60)
        expect(snap["Top"]["isDead"], "the death screen shows over a living ball")
        expect(snap["ReviveCountDown"]["isCountdown"], "the revive offer does not count down")
        game.screenshot("death")

        game.click(REVIVE, pause=0.3)
        watch_clip(game, "revive-clip")
        snap = game.snapshot()
        expect(not snap["Top"]["isDead"], "the watched video did not revive the ball")
        expect(snap["Top"]["isRewarded"], "the revive is not marked as used")
        expect(snap["CounterText"]["active"] and snap["CounterText"]["text"] in ("3", "2", "1"),
               "no 3-2-1 countdown after the revive: %s" % snap["CounterText"])
        expect("HighScore" not in shown(snap), "the death screen stayed")
        game.screenshot("revived")
    finally:
        game.proc.terminate()
        try:
            game.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            game.proc.kill()
        game.err.seek(0)
        errors = [l for l in game.err.read().splitlines() if "[error]" in l]
    if errors:
        fail("the game logged errors:\n" + "\n".join(errors))
print("rewarded passed")
