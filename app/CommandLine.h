// The command line of the game's one binary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace rw {

struct Options {
    bool headless = false;
    std::optional<std::uint64_t> seed;
    std::optional<std::string> dataDir;
    bool noSave = false;
    // A script file, or "-" for standard input.
    std::optional<std::string> script;
    log::Level logLevel = log::Level::Error;
    // -1: the splash screen in a window, the game scene headless or under a script or the
    // autopilot.
    int scene = -1;
    bool help = false;
    // Service providers and the configuration file; empty: the configuration's choice.
    std::string ads;
    std::string services;
    // The leaderboard server's address for the online provider; empty: the configuration's.
    std::string server;
    std::optional<std::string> config;
    // The developer menu and tools.
    bool dev = false;
    // The autopilot plays one run from the start button to the death screen.
    bool autopilot = false;
    // Frame limit of an autopilot run, or of a windowed run (0: none).
    std::int64_t frames = 0;
    // The window's size; 0: the default portrait window.
    int windowWidth = 0, windowHeight = 0;
    // A windowed run reports its frame times and draw calls when it ends.
    bool stats = false;
    // A windowed run writes a PNG of its last frame here.
    std::optional<std::string> screenshot;
    // A test switch: the ball ignores fatal contacts, so a run goes on until the frame limit.
    bool invulnerable = false;
    // Prints the simulation's state at every whole second of game time (app/StateTrace.h).
    bool stateTrace = false;
    // Headless: plays this replay file again and prints the verdict as one JSON line.
    std::optional<std::string> verify;
    // Headless: writes the run's replay to this file when the run ends.
    std::optional<std::string> record;
    // In a window: plays this replay file.
    std::optional<std::string> replay;
    // Headless: frames a second (the length of each frame's step; default 60).
    int fps = 0;
};

// Fills options from argv; on a bad command line returns false with a message saying what to do.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

extern const char* const kUsage;

}  // namespace rw
