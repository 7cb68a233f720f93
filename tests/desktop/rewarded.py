#!/usr/bin/env python3
"""Both rewarded videos in a real window, with real mouse clicks (xdotool under Xvfb), on the house
provider with a short load and a short clip: from the menu the free rainbow run is watched and the
menu comes back with it on; then a run dies, the revive is watched and the run rolls on with its
countdown. The game prints its snapshot on SIGUSR1; each step checks it.

Usage: rewarded.py BINARY [SCREENSHOT_DIR]   (run it under xvfb-run; see in-window.sh)
"""
import os
import subprocess
import sys
import tempfile

from window_game import WindowGame, expect, run, shown

binary = sys.argv[1]
shots = sys.argv[2] if len(sys.argv) > 2 else None
# Where the buttons are, in reference units.
WATCH = (850, 660)
PLAY = (540, 1360)
REVIVE = (540, 1010)
CLOSE = (970, 110)
REWARD_AFTER = 2


def video_ready(snap):
    return snap["FreeTrackAdManager"]["adCanBeShown"]


def watch_clip(game, name):
    """The house clip shows over everything; once the reward is earned it is closed."""
    snap = game.wait_for(lambda s: s["HouseClip"]["showing"], "the clip did not start", 30)
    expect("HouseClip" in shown(snap), "the clip's screen is not shown")
    expect(snap["HouseClip"]["skipButton"], "no skip button before the reward")
    expect(snap["HouseClip"]["countdown"].startswith("Reward in"), "no countdown in the clip")
    game.screenshot(name)
    snap = game.wait_for(lambda s: s["HouseClip"]["closeButton"], "the reward never came",
                         REWARD_AFTER + 30)
    game.screenshot(name + "-earned")
    game.click(CLOSE)
    game.wait_for(lambda s: not s["HouseClip"]["showing"], "the close button did not close the clip",
                  30, every=0)


def play():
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

        game = WindowGame(binary, data, ["--seed", "6", "--scene", "1", "--ads", "house",
                                         "--config", config], shots)
        try:
            snap = game.wait_for(video_ready, "no video became ready on the menu", 30)
            expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "not on the menu: %s" % shown(snap))
            expect(snap["DateTimer"]["text"] == "", "the rainbow mode shows as on")
            expect(snap["DateTimer"]["buttonInteractable"], "the free-run offer cannot be pressed")
            expect(snap["FreeTrackAdManager"]["overlayAlpha"] == 0, "the free-run offer is dimmed")
            game.screenshot("menu")

            game.click(WATCH)
            watch_clip(game, "free-run-clip")
            snap = game.wait_for(lambda s: s["DateTimer"]["text"] == "ACTIVE",
                                 "the menu did not come back with the mode on", 30)
            expect(snap["prefs"].get("NeonRainbow") == 1, "the free run was not stored")
            expect(shown(snap) == {"MainMenu", "MenuFreeRunPanel"}, "not back on the menu: %s"
                   % shown(snap))
            expect(not snap["DateTimer"]["buttonInteractable"], "the offer can be taken twice")
            game.screenshot("menu-active")

            game.press("StartButton", PLAY)
            snap = game.wait_for(lambda s: s["Top"]["isGamePlaying"], "PLAY did not start a run", 30)
            # Unsteered, this seed's track ends the run about ten seconds in.
            snap = game.wait_for(lambda s: "HighScore" in shown(s) and video_ready(s),
                                 "no death screen with a video within 90 s", 90)
            expect(snap["Top"]["isDead"], "the death screen shows over a living ball")
            expect(snap["ReviveCountDown"]["isCountdown"], "the revive offer does not count down")
            game.screenshot("death")

            game.press("ReviveOffer", REVIVE)
            watch_clip(game, "revive-clip")
            snap = game.wait_for(lambda s: not s["Top"]["isDead"] and s["CounterText"]["active"],
                                 "the watched video did not revive the ball", 10, every=0)
            expect(not snap["Top"]["isDead"], "the watched video did not revive the ball")
            expect(snap["Top"]["isRewarded"], "the revive is not marked as used")
            expect(snap["CounterText"]["active"] and snap["CounterText"]["text"] in ("3", "2", "1"),
                   "no 3-2-1 countdown after the revive: %s" % snap["CounterText"])
            expect("HighScore" not in shown(snap), "the death screen stayed")
            game.screenshot("revived")
        finally:
            errors = game.stop()
        return errors


run("rewarded", play)
