/*
 * Exercises the text scripts that drive the game: how one line is parsed, what a run prints,
 * stores and returns, and how a bad command line is refused. The parsing test calls ParseCommand
 * directly, while the others go through RunWith, which feeds a script to RunGame as its input
 * stream and hands back the exit code and both output streams. Exit code 2 marks input refused
 * before anything runs, and 1 a command that failed during the run. The fixture registers the game
 * classes and names a data directory that does not exist yet.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/Game.h"
#include "app/Script.h"
#include "content/Scenes.h"
#include "platform/Registry.h"

namespace rw {
namespace {

struct RunResult {
    int code;
    std::string out;
    std::string err;
};

// The streams are held in memory, so the game runs inside the test process and its output and
// errors can be checked apart.
RunResult RunWith(std::vector<std::string> args, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    int code = RunGame(args, {in, out, err, false});
    return {code, out.str(), err.str()};
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ParseCommand resolves class and operation names through this registry, so the classes
        // must be in it before a line such as "call TrackManager2.Fly" is parsed.
        RegisterGameClasses(Registry::Global());
        // The process id keeps test processes running side by side out of each other's files. The
        // directory is cleared but not created here, so a test can tell from its existence whether
        // a run opened the store.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("rollway-script-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(ScriptTest, BadLinesAreNamedAndRejected) {
    struct Case {
        const char* line;
        // A fragment that may stand anywhere in the message, so the wording around it is free to
        // change.
        const char* says;
    };
    const Case cases[] = {
        {"jump", "unknown command \"jump\""},
        {"frames", "usage: frames N"},
        {"frames -1", "frames needs a count"},
        {"frames ten", "frames needs a count"},
        {"call", "usage: call"},
        {"call Nobody.Run", "no class \"Nobody\""},
        {"call TrackManager2.Fly", "no operation TrackManager2.Fly"},
        {"call TrackManager2.ExtandTrack 3", "takes no argument"},
        {"key Enter", "no key \"Enter\""},
        {"tilt left", "tilt needs a number"},
        {"tilt nan", "tilt needs a number"},
        {"slider", "usage: slider V"},
        {"pref set Coin int 1.5", "needs a 32-bit integer"},
        {"pref set Coin int 99999999999", "needs a 32-bit integer"},
        {"pref set Coin bool 1", "kind is int, float or text"},
        {"pref set Coin float x", "needs a number"},
        {"pref del", "usage: pref del KEY"},
        {"pref get Coin", "usage: pref set"},
        {"load one", "load needs a scene number"},
        {"dump now", "usage: dump"},
        {"button", "usage: button NAME"},
        {"button Dev Menu", "usage: button NAME"},
        // One number grammar: one sign at most, decimal only, the whole word.
        {"call CoinCount.DecreaseCoin +-5", "needs an integer argument"},
        {"call CoinCount.DecreaseCoin 0x10", "needs an integer argument"},
        {"frames +-1", "frames needs a count"},
        {"tilt 0x1p-2", "tilt needs a number"},
        {"tilt 1e999", "tilt needs a number"},
        {"pref set Coin int 5\v", "needs a 32-bit integer"},
        // Words are cut at spaces and tabs only, as the text after them is.
        {"pref set Name text\fhello world", "kind is int, float or text"},
        {"frames\f2", "unknown command"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by one case cannot satisfy the next.
        std::string error;
        EXPECT_FALSE(ParseCommand(c.line, Registry::Global(), error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " -> " << error;
    }
    std::string error;
    // Blank lines and comments parse as valid, zero is an allowed frame count, and one plus sign
    // passes where "+-5" above fails. A trailing carriage return is accepted, so scripts with
    // Windows line ends work. The shared error string only feeds the failure message.
    for (const char* ok :
         {"", "   # a comment", "frames 0", "pref set Name text two words", "key Escape",
          "call TrackManager2.ExtandTrack  # with a comment", "tilt -0.3", "button DevMenu",
          "call CoinCount.DecreaseCoin +5", "frames 2\r", "pref set Name\ttext\ta b"})
        EXPECT_TRUE(ParseCommand(ok, Registry::Global(), error)) << ok << " -> " << error;
}

TEST_F(ScriptTest, ABadScriptRunsNothingAndStoresNothing) {
    // The first two lines are valid and only the third is not. The whole script therefore has to
    // be parsed before its first command runs, or Coin would already be stored when the error is
    // found.
    RunResult r = RunWith({"--headless", "--data-dir", dir.string()},
                          "pref set Coin int 5\nframes 10\nfly away\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script line 3: unknown command \"fly\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir)) << "the store is never opened";
}

TEST_F(ScriptTest, CommandsDriveTheGameAndPersist) {
    RunResult first = RunWith(
        {"--headless", "--seed", "3", "--data-dir", dir.string()},
        "pref set Coin int 5\npref set Name text Ana Lu\npref set gyroSensitivity float 1.5\n"
        "pref set Gone int 1\npref del Gone\nframes 90\ndump\nquit\nframes 1000\n");
    ASSERT_EQ(first.code, 0) << first.err;
    // Comparing the position with 0 ties the match to the very start of the output. The time
    // follows from the frames: 90 at 60 a second make 1.5 s.
    EXPECT_EQ(first.out.find("{\"frame\":90,\"time\":1.5"), 0u) << first.out.substr(0, 80);
    // The scene's own start writes settings of its own next to the script's keys.
    const auto prefsAt = first.out.find("\"prefs\":{");
    ASSERT_NE(prefsAt, std::string::npos);
    // The slice ends at the first closing brace after the key, so it holds the whole prefs object
    // only while no stored text contains a brace and no value is an object.
    const std::string prefs = first.out.substr(prefsAt, first.out.find('}', prefsAt) - prefsAt);
    for (const char* member :
         {"\"Coin\":5", "\"Name\":\"Ana Lu\"", "\"NeonRainbow\":1", "\"gyroSensitivity\":1.5"})
        EXPECT_NE(prefs.find(member), std::string::npos) << member << " in " << prefs;
    // Gone was set and then deleted before the dump, so no trace of it may remain.
    EXPECT_EQ(prefs.find("Gone"), std::string::npos) << prefs;
    EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 1)
        << "one line per dump, nothing after quit";

    // This run sets nothing itself, so the 5 can only come from the data directory that the first
    // run left behind.
    RunResult second = RunWith({"--headless", "--data-dir", dir.string()}, "dump\n");
    EXPECT_NE(second.out.find("\"Coin\":5"), std::string::npos) << "saved across launches";
}

TEST_F(ScriptTest, TheSnapshotIsStrictJsonWhateverBytesAreStored) {
    // Cut sequences, a lone continuation byte, an overlong '/', a surrogate, a code point past
    // U+10FFFF, in a key and in a text; and well-formed characters of every length.
    RunResult r = RunWith({"--headless", "--no-save"},
                          "pref set \xFF\xFEkey text caf\xC3 \x80 \xC0\xAF \xED\xA0\x80 "
                          "\xF4\x90\x80\x80 \xE2\x82\n"
                          "pref set Name text \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\ndump\n");
    ASSERT_EQ(r.code, 0) << r.err;
    // Each bad byte of the key becomes its own replacement character, and the cut sequence after
    // "caf" becomes one, with the space behind it kept. The search stops after the lone
    // continuation byte; the remaining bad sequences are covered by the Python check.
    EXPECT_NE(r.out.find("\"\\ufffd\\ufffdkey\":\"caf\\ufffd \\ufffd"), std::string::npos)
        << r.out.substr(0, 200);
    // Well-formed characters of two, three and four bytes must come through as they are, not as
    // escapes.
    EXPECT_NE(r.out.find("\"Name\":\"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\""), std::string::npos);
    // An outside, strict reader: Python decodes the bytes as UTF-8 and parses them as JSON.
    const std::filesystem::path dump = std::filesystem::path(::testing::TempDir()) /
                                       ("rollway-dump-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it. Binary mode keeps the bytes unchanged.
    std::ofstream(dump, std::ios::binary) << r.out;
    const std::string check =
        "python3 -c 'import json, sys; json.loads(open(sys.argv[1], "
        "\"rb\").read())' " +
        dump.string();
    // Python exits non-zero when decoding or parsing throws. A machine without python3 fails here
    // too.
    EXPECT_EQ(std::system(check.c_str()), 0) << "the dump is not strict UTF-8 JSON";
    std::filesystem::remove(dump);
}

TEST_F(ScriptTest, TheSnapshotListsTheButtonsATapWouldPress) {
    struct Case {
        const char* ads;
        const char* script;
        const char* buttons;
    };
    // Starts a run, ends it and lets 200 more frames pass, so each case begins on the screen shown
    // after a death.
    const char* death = "call Top.StartGame\nframes 200\ncall Top.Dead\nframes 200\n";
    const Case cases[] = {
        // The revive offer lies under its dimming overlay while no video can be shown.
        {"never", "", "[\"RestartButton\",\"MenuButton\"]"},
        {"house", "", "[\"ReviveOffer\",\"RestartButton\",\"MenuButton\"]"},
        // The house clip covers every screen and takes every tap.
        {"house", "click ReviveOffer\nframes 10\n", "[\"SkipButton\"]"},
    };
    for (const Case& c : cases) {
        RunResult r = RunWith({"--headless", "--no-save", "--seed", "1", "--ads", c.ads},
                              std::string(death) + c.script + "dump\n");
        ASSERT_EQ(r.code, 0) << r.err;
        const std::size_t at = r.out.find("\"buttons\":");
        ASSERT_NE(at, std::string::npos);
        // Points at the opening bracket, ten characters past the start of the key. The length
        // below runs up to and including the closing bracket, so the list is compared whole: an
        // extra button or another order fails.
        const std::size_t from = at + std::string("\"buttons\":").size();
        EXPECT_EQ(r.out.substr(from, r.out.find(']', from) + 1 - from), c.buttons)
            << c.ads << " " << c.script;
    }
}

TEST_F(ScriptTest, FailuresWhileRunningExitNonZero) {
    // "load 9" is a well-formed line, so it passes parsing and fails only when it runs. The run
    // stops there, which is why the dump after it prints nothing.
    RunResult r = RunWith({"--headless", "--no-save"}, "frames 2\nload 9\ndump\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("script line 2: no scene number 9"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

TEST_F(ScriptTest, BadCommandLinesSayWhatToDo) {
    // Covers a bad value, a missing value, an unknown option, two options that exclude each other,
    // and files that cannot be read as asked.
    const std::vector<std::string> bad[] = {
        {"--headless", "--seed", "x"},
        {"--headless", "--seed"},
        {"--headless", "--log-level", "loud"},
        {"--headless", "--frobnicate"},
        {"--headless", "--no-save", "--data-dir", "d"},
        {"--headless", "--script", "/nonexistent/script.txt"},
        {"--headless", "--config", "/dev/zero"},
        {"--headless", "--config", "/"},
        // An endless line is an error, not a process that fills memory.
        {"--headless", "--script", "/dev/zero"},
    };
    for (const auto& args : bad) {
        RunResult r = RunWith(args, "");
        EXPECT_EQ(r.code, 2) << args.back();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the program's name.
        EXPECT_EQ(r.err.rfind("rollway: ", 0), 0u) << r.err;
    }
}

}  // namespace
}  // namespace rw
