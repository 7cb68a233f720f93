#!/usr/bin/env python3
"""A new player's first minutes in a real window, with real mouse clicks (xdotool under Xvfb):
the splash, the intro (choosing on-screen steering), the menu, a run started with the PLAY
button, a drag of the steering slider, a jump, a pause and its resume, a death, and a restart
that starts the next run at once. The game prints its snapshot on SIGUSR1; each step checks it.

Usage: clickthrough.py BINARY [SCREENSHOT_DIR]   (run it under xvfb-run; see clickthrough.sh)
"""
import sys
import tempfile
import time

from window_game import WindowGame, expect, run, shown

binary = sys.argv[1]
shots = sys.argv[2] if len(sys.argv) > 2 else None


def play():
    with tempfile.TemporaryDirectory() as data:
        game = WindowGame(binary, data, ["--seed", "5"], shots)
        try:
            # The splash fades for 2.5 s (the window's first 4 s), then the game scene opens on the
            # intro of a new player.
            snap = game.snapshot()
            expect(snap["scene"] == 1, "the splash did not load the game scene")
            expect(shown(snap) == {"Intro"}, "a new player should see the intro only, saw %s" % shown(snap))
            game.screenshot("intro")

            game.click((540, 1400))            # NEXT
            game.click((540 + 235, 900))       # ON-SCREEN steering
            game.click((540, 1460), pause=1)   # LET'S ROLL
            snap = game.snapshot()
            expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "the intro did not end on the menu")
            expect(snap["prefs"].get("GyroEnabled") == 0, "the on-screen choice was not stored")
            expect(snap["prefs"].get("IsGameNew") == 1, "the intro did not mark the game as played")
            game.screenshot("menu")

            game.click((540, 1360), pause=3.5)  # PLAY
            snap = game.snapshot()
            expect(snap["Top"]["isGamePlaying"], "PLAY did not start a run")
            expect("SteeringControls" in shown(snap), "the on-screen steering is not shown")
            game.screenshot("run")

            # Drag the steering slider to the right: the slider is centred at x 380 of the reference.
            game.drag(380, 560, 1750)
            snap = game.snapshot()
            expect(snap["Top"]["gyroInput"] > 0, "dragging the slider right did not steer right")

            game.click((910, 1750), pause=0.2)  # the small jump button
            snap = game.snapshot()
            expect(snap["Top"]["altitude"] > 0, "the jump button did not jump")

            game.click((980, 100))  # pause
            snap = game.snapshot()
            expect("Settings" in shown(snap), "the pause button did not open the pause screen")
            game.screenshot("pause")
            game.click((540, 1580))  # BACK resumes
            snap = game.snapshot()
            expect("Settings" not in shown(snap) and not snap["Top"]["isDead"], "BACK did not resume")

            # Steering hard right, the ball meets something soon enough.
            deadline = time.time() + 90
            while "HighScore" not in shown(snap):
                expect(time.time() < deadline, "the ball did not die within 90 s")
                time.sleep(1)
                snap = game.snapshot()
            game.screenshot("death")

            game.click((540, 1390), pause=2)  # PLAY AGAIN
            snap = game.snapshot()
            expect(snap["Top"]["isGamePlaying"], "the restart did not start the next run")
            expect("MainMenu" not in shown(snap), "the restart showed the menu")
        finally:
            errors = game.stop()
        return errors


run("clickthrough", play)
