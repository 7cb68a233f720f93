/*
 * Turns the argument list into an Options value in two stages: a loop reads the arguments one
 * option at a time and checks each value by itself, then a row of checks refuses combinations that
 * do not fit together. Because the second stage sees the finished Options, it does not matter in
 * which order the options were typed. The first problem found fills the error text and ends the
 * parse, so one call reports one problem. The last steps also derive noSave for watched and
 * piloted runs, which RunGame later uses to choose where state is kept.
 */
#include "app/CommandLine.h"

#include "platform/Charconv.h"

namespace rw {

// A const at namespace scope would be local to this source; the extern declaration in the header
// is what lets RunGame link to it.
const char* const kUsage =
    "usage: rollway [--seed N] [--data-dir DIR | --no-save] [--script FILE] [--frames N]\n"
    "               [--screenshot PATH] [--autopilot] [--window WxH] [--ads NAME]\n"
    "               [--services NAME] [--server URL] [--config FILE] [--dev]\n"
    "       rollway --headless [--seed N] [--data-dir DIR | --no-save] [--script FILE|-]\n"
    "               [--log-level info|error|off] [--scene N] [--screenshot PATH]\n"
    "       rollway --headless --autopilot [--seed N] [--frames N] [--invulnerable]\n"
    "               [--state-trace]\n"
    "       rollway --headless --verify FILE\n"
    "       rollway --replay FILE [--window WxH]\n"
    "  --headless        run without a window (fixed 1/60 s frames, driven by the script)\n"
    "  --seed N          seed of the random generator; the same seed gives the same run\n"
    "  --data-dir DIR    keep saved state in DIR (default: $XDG_DATA_HOME/rollway)\n"
    "  --no-save         keep saved state in memory only\n"
    "  --script FILE|-   run the commands of FILE, or of standard input\n"
    "  --log-level L     lowest level logged to stderr (default: error)\n"
    "  --scene N         scene to load first (default: 0, the splash screen, in a window;\n"
    "                    1, the game, headless or with a script or the autopilot)\n"
    "  --autopilot       the autopilot plays a run and prints its score (saves nothing\n"
    "                    unless --data-dir is given)\n"
    "  --frames N        stop after N frames\n"
    "  --window WxH      window size in pixels (default 540x960)\n"
    "  --ads NAME        rewarded videos: house (default), never, fail or instant\n"
    "  --services NAME   sign-in and leaderboard: local (the default without a server),\n"
    "                    offline, or online (the default with a server)\n"
    "  --server URL      the leaderboard server, e.g. http://127.0.0.1:8080 (services.url)\n"
    "  --config FILE     configuration file (default: $XDG_CONFIG_HOME/rollway/rollway.conf\n"
    "                    when it exists)\n"
    "  --dev             the developer menu (DEV on the main menu, Ctrl+Shift+D in a window)\n"
    "  --screenshot PATH write a PNG of the last frame (in a window with --frames; headless,\n"
    "                    of the script's last frame, drawn offscreen at 1080x1920)\n"
    "  --stats           print frame times and draw calls when a windowed run ends\n"
    "  --invulnerable    (testing) the ball survives every hazard\n"
    "  --state-trace     (testing) print the simulation's state, every number as its bits,\n"
    "                    at each whole second of game time\n"
    "  --verify FILE     play the replay FILE again headless and print the verdict as JSON\n"
    "  --record FILE     headless: write the run's replay to FILE when it ends\n"
    "  --replay FILE     watch the replay FILE (Space pause, N faster, B again, Esc leave);\n"
    "                    the saved state is left alone\n"
    "  --fps N           headless: N frames a second (30 to 240, default 60)\n";

namespace {

// T is deduced from the variable that receives the value, so one helper serves the int sizes, the
// 64-bit frame count and the unsigned seed. The kind of failure is dropped; callers add any
// tighter limits and word the message themselves.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    return ParseInteger(text, out) == std::errc();
}

}  // namespace

// The program's own name must not be in args, since index 0 is already read as an option. On
// false, the options read before the error stay set, so the caller should not use them. When an
// option is repeated, the later value replaces the earlier one.
bool ParseCommandLine(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        // Takes the next argument as the option's value and moves k past it, so the loop does not
        // read it as an option. With {"--seed", "7", "--dev"}, k goes from 0 to 1 here and the
        // loop's own step then lands on "--dev". The next argument is taken whatever it looks
        // like, even if it starts with dashes.
        auto value = [&](std::string& out) {
            if (k + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++k];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--no-save") {
            o.noSave = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--invulnerable") {
            o.invulnerable = true;
        } else if (a == "--state-trace") {
            o.stateTrace = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshot = v;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // 0 is accepted and means no limit, so the combination checks below treat it like an
            // option that was not given.
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames needs a count from 0 up, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--window") {
            if (!value(v)) return false;
            auto x = v.find('x');
            int w = 0, h = 0;
            // The order of these tests matters: without an x, the split must not be tried, because
            // npos + 1 wraps to 0 and would hand over the whole text as the height. For "540x960"
            // the x is at 3, giving "540" and "960".
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--window needs WIDTHxHEIGHT in pixels (64 to 8192), got \"" + v + "\"";
                return false;
            }
            // Both sizes are stored together and are at least 64, so a width other than 0 is
            // enough to tell that a window size was given.
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--ads") {
            if (!value(v)) return false;
            // The name is not checked here. An empty one leaves the configuration's provider in
            // place, as Configure copies it only when it has text.
            o.ads = v;
        } else if (a == "--services") {
            if (!value(v)) return false;
            o.services = v;
        } else if (a == "--server") {
            if (!value(v)) return false;
            o.server = v;
        } else if (a == "--config") {
            if (!value(v)) return false;
            o.config = v;
        } else if (a == "--verify" || a == "--record" || a == "--replay") {
            // The three options share one branch because the conditional below yields the chosen
            // field itself, not a copy, so the assignment fills just that one.
            if (!value(v)) return false;
            if (v.empty()) {
                error = a + " needs a file";
                return false;
            }
            (a == "--verify" ? o.verify : a == "--record" ? o.record : o.replay) = v;
        } else if (a == "--fps") {
            if (!value(v)) return false;
            // Keeping 0 out of the range leaves it free to mean "not given", which both the check
            // below and RunGame rely on.
            if (!ParseNumber(v, o.fps) || o.fps < 30 || o.fps > 240) {
                error = "--fps needs a frame rate from 30 to 240, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a later unknown option or a refused combination is
            // still an error and the help is not reached.
            o.help = true;
        } else if (a == "--seed") {
            // Read into a local first so that o.seed is filled only by a valid number. 0 is a real
            // seed, distinct from no seed, for which RunGame draws a random one.
            std::uint64_t seed = 0;
            if (!value(v)) return false;
            if (!ParseNumber(v, seed)) {
                error = "--seed needs a whole number from 0 up, got \"" + v + "\"";
                return false;
            }
            o.seed = seed;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            // An empty folder name would reach StoreFolder as a request to keep state in memory,
            // which is what --no-save is for.
            if (v.empty()) {
                error = "--data-dir needs a folder";
                return false;
            }
            o.dataDir = v;
        } else if (a == "--script") {
            if (!value(v)) return false;
            o.script = v;
        } else if (a == "--log-level") {
            if (!value(v)) return false;
            if (!log::ParseLevel(v, o.logLevel)) {
                error = "--log-level is info, error or off, got \"" + v + "\"";
                return false;
            }
        } else if (a == "--scene") {
            if (!value(v)) return false;
            if (!ParseNumber(v, o.scene)) {
                error = "--scene needs a scene number, got \"" + v + "\"";
                return false;
            }
        } else {
            // Bare words end up here too, and so does "--seed=7", since a value has to be an
            // argument of its own.
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    if (o.autopilot && o.script) {
        error = "--autopilot plays by itself; leave out --script";
        return false;
    }
    if (o.invulnerable && !o.autopilot) {
        error = "--invulnerable goes with --autopilot";
        return false;
    }
    if (o.frames && o.headless && !o.autopilot) {
        error = "headless, frames are counted by the script's frames commands";
        return false;
    }
    if (o.windowWidth && o.headless) {
        error = "--window sizes the window; headless runs have none";
        return false;
    }
    if (o.stats && o.headless) {
        error = "--stats measures a windowed run";
        return false;
    }
    // The last frame of a windowed run is known in advance only when a frame limit is set.
    if (o.screenshot && !o.headless && !o.frames) {
        error = "--screenshot in a window needs --frames N";
        return false;
    }
    if ((o.verify || o.record || o.fps) && !o.headless) {
        error = "--verify, --record and --fps go with --headless";
        return false;
    }
    if (o.replay && o.headless) {
        error = "--replay plays in a window; to check a replay headless use --verify";
        return false;
    }
    if (o.verify && (o.script || o.autopilot || o.record)) {
        error =
            "--verify plays the replay's own inputs; leave out --script, --autopilot and --record";
        return false;
    }
    // The watched run plays in the saved values it recorded, which replace the store's whole
    // content: never the player's own saved state.
    if (o.replay && o.dataDir) {
        error = "--replay plays in a saved state of its own; leave out --data-dir";
        return false;
    }
    if (o.replay) o.noSave = true;
    // With --data-dir a piloted run does save, into that folder. Setting noSave only without one
    // also keeps the next check from refusing that pair: it fires just when --no-save itself was
    // typed.
    if (o.autopilot && !o.dataDir) o.noSave = true;
    if (o.noSave && o.dataDir) {
        error = "--no-save and --data-dir exclude each other";
        return false;
    }
    return true;
}

}  // namespace rw
