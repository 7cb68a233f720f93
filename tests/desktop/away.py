#!/usr/bin/env python3
"""A run in a real window pauses, as its pause button would pause it, when the player turns away:
the window unmapped, or the keyboard's focus taken elsewhere (xdotool under Xvfb). BACK resumes
it each time. The game prints its snapshot on SIGUSR1; each step checks it.

Usage: away.py BINARY   (run it under xvfb-run; see in-window.sh)
"""
import subprocess
import sys
import tempfile

from window_game import WindowGame, expect, run, shown

binary = sys.argv[1]


def xdotool(*args):
    subprocess.check_call(["xdotool"] + list(args))


def root():
    return subprocess.check_output(["xdotool", "search", "--maxdepth", "0", "--name", ""],
                                   stderr=subprocess.DEVNULL).split()[0].decode()


def playing(snap):
    return "PauseButton" in snap["buttons"] and not snap["Top"]["isDead"]


def play():
    with tempfile.TemporaryDirectory() as data:
        game = WindowGame(binary, data, ["--seed", "5"])
        try:
            game.wait_for(lambda s: s["scene"] == 1 and "NextButton" in s["buttons"],
                          "the splash did not open the intro", 60)
            game.press("NextButton", (540, 1400))
            game.press("ButtonsCard", (540 + 235, 900))
            game.press("IntroFinished", (540, 1460))
            game.press("StartButton", (540, 1360))
            ways = [
                ("unmapped", lambda: xdotool("windowunmap", "--sync", game.window),
                 lambda: xdotool("windowmap", "--sync", game.window)),
                ("left without focus",
                 lambda: (xdotool("windowfocus", "--sync", game.window), game.settle(),
                          xdotool("windowfocus", root())),
                 lambda: xdotool("windowfocus", "--sync", game.window)),
            ]
            for name, away, back in ways:
                game.wait_for(playing, "the run is not under way before it is %s" % name, 30)
                away()
                snap = game.wait_for(lambda s: "Settings" in shown(s),
                                     "the run did not pause when %s" % name, 10)
                expect(snap["CoreButtonHandler"]["isGamePaused"], "the run is not paused")
                back()
                game.press("BackButton", (540, 1700))
                game.wait_for(lambda s: "Settings" not in shown(s), "BACK did not resume", 10)
        finally:
            errors = game.stop()
        return errors


run("away", play)
