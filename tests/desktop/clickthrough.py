#!/usr/bin/env python3
"""A new player's first minutes in a real window, with real mouse clicks (xdotool under Xvfb):
the splash, the intro (choosing on-screen steering), the menu, a run started with the PLAY
button, a drag of the steering slider, a jump, a pause and its resume, a death, and a restart
that starts the next run at once. The game prints its snapshot on SIGUSR1; each step checks it.

Usage: clickthrough.py BINARY [SCREENSHOT_DIR]   (run it under xvfb-run; see in-window.sh)
"""
import sys
import tempfile

from window_game import WindowGame, expect, run, shown

binary = sys.argv[1]
shots = sys.argv[2] if len(sys.argv) > 2 else None


def play():
    with tempfile.TemporaryDirectory() as data:
        game = WindowGame(binary, data, ["--seed", "5"], shots)
        try:
            # The splash fades for 2.5 s, then the game scene opens on the intro of a new player.
            snap = game.wait_for(lambda s: s["scene"] == 1 and "NextButton" in s["buttons"],
                                 "the splash did not open the intro", 60)
            expect(shown(snap) == {"Intro"}, "a new player should see the intro only, saw %s" % shown(snap))
            game.screenshot("intro")

            game.press("NextButton", (540, 1400))
            game.press("ButtonsCard", (540 + 235, 900))  # SLIDER steering
            game.wait_for(lambda s: s["prefs"].get("GyroEnabled") == 0,
                          "the on-screen choice was not stored", 10)
            game.press("IntroFinished", (540, 1460))  # LET'S ROLL
            snap = game.wait_for(lambda s: "StartButton" in s["buttons"], "the intro did not end", 10)
            expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "the intro did not end on the menu")
            expect(snap["prefs"].get("IsGameNew") == 1, "the intro did not mark the game as played")
            game.screenshot("menu")

            game.press("StartButton", (540, 1360))  # PLAY
            # The run is under way once its pause button can be pressed.
            snap = game.wait_for(lambda s: "PauseButton" in s["buttons"], "PLAY did not start a run", 30)
            expect(snap["Top"]["isGamePlaying"], "PLAY did not start a run")
            expect("SteeringControls" in shown(snap), "the on-screen steering is not shown")
            game.screenshot("run")

            # The space bar jumps without a sound, and W during that jump presses the jump button,
            # which plays it.
            game.key("space")
            snap = game.wait_for(lambda s: s["Top"]["isJumping"], "Space did not jump", 5, every=0)
            expect(snap["Top"]["isJumpSoundOn"], "Space made the jump sound")
            game.key("w")
            game.wait_for(lambda s: not s["Top"]["isJumpSoundOn"], "W did not press the jump button", 5,
                          every=0)

            # Drag the steering slider to the right: the slider is centred at x 380 of the reference.
            game.drag(380, 560, 1750)
            game.wait_for(lambda s: s["Top"]["gyroInput"] > 0,
                          "dragging the slider right did not steer right", 5, every=0)

            game.click((910, 1750))  # the small jump button
            game.wait_for(lambda s: s["Top"]["isJumping"] or s["Top"]["altitude"] > 0,
                          "the jump button did not jump", 5, every=0)

            game.press("PauseButton", (980, 100))
            snap = game.wait_for(lambda s: "BackButton" in s["buttons"],
                                 "the pause button did not open the pause screen", 10)
            expect("Settings" in shown(snap), "the pause button did not open the pause screen")
            game.screenshot("pause")
            game.press("BackButton", (540, 1700))  # BACK resumes
            snap = game.wait_for(lambda s: "Settings" not in shown(s), "BACK did not resume", 10)
            expect(not snap["Top"]["isDead"], "BACK did not resume")

            # Steering hard right, the ball meets something soon enough.
            game.wait_for(lambda s: "RestartButton" in s["buttons"], "the ball did not die within 90 s",
                          90, every=1)
            game.screenshot("death")

            game.press("RestartButton", (540, 1390))  # PLAY AGAIN
            snap = game.wait_for(lambda s: not s["Top"]["isDead"] and "HighScore" not in shown(s),
                                 "the restart did not start the next run", 30)
            expect(snap["Top"]["isGamePlaying"], "the restart did not start the next run")
            expect("MainMenu" not in shown(snap), "the restart showed the menu")
        finally:
            errors = game.stop()
        return errors


run("clickthrough", play)
