// Replays end to end: runs recorded through the real command line, played again by the verifier
// with the same score, coins and state hashes; altered inputs caught at the second they change
// the run; damaged files refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "app/Autopilot.h"
#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/MemoryStore.h"
#include "replay/Player.h"
#include "replay/Quantize.h"
#include "replay/Recorder.h"
#include "replay/ReplayFile.h"
#include "replay/Verify.h"
#include "run/Top.h"
#include "support/Files.h"
#include "ui/CoreButtonHandler.h"

namespace rw {
namespace {

using replay::Journal;
using replay::VerifyResult;
using Verdict = VerifyResult::Verdict;

constexpr replay::Simulation kGame{RegisterScenes, kGameScene, true};

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameClasses(Registry::Global()); }

    // Plays a headless run with these arguments and script, and returns its replay.
    std::vector<std::uint8_t> Record(std::vector<std::string> args,
                                     const std::string& script = "") {
        const auto path = (dir.path() / "run.rwr").string();
        args.insert(args.begin(), {"--headless", "--no-save", "--record", path});
        std::istringstream in(script);
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(args, {in, out, err, false}), 0) << err.str();
        return Bytes(test::ReadBytes(path));
    }

    static Journal Decode(const std::vector<std::uint8_t>& bytes) {
        Journal j;
        std::string error;
        EXPECT_TRUE(replay::DecodeReplay(bytes, j, error)) << error;
        return j;
    }

    test::TempFolder dir{"rollway-replay"};
};

// A player's run: tilt steering, a jump by key and by button, a pause by the back key with the
// sensitivity changed on the pause screen, a resume, a death, a revive from a watched video, and
// another pause that switches the steering to the slider.
const char* const kHumanRun = R"(pref set GyroEnabled int 1
pref set IsGameNew int 1
load 1
frames 30
click StartButton
frames 200
tilt 0.4
frames 40
key Space
frames 90
tilt -0.3
button JumpButton
frames 60
key Escape
frames 30
pref set gyroSensitivity float 2.5
key Escape
frames 120
tilt 0.1
call Top.Dead
frames 90
click ReviveOffer
frames 240
key Escape
frames 20
pref set GyroEnabled int 0
key Escape
frames 30
slider 1
frames 100
slider -0.5
frames 200
)";

// The same script in seconds at another frame rate: every "frames N" scaled from 60 a second.
std::string AtFrameRate(const std::string& script, const std::string& fps) {
    std::istringstream in(script);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.starts_with("frames "))
            line = "frames " + std::to_string(std::stoi(line.substr(7)) * std::stoi(fps) / 60);
        out += line + "\n";
    }
    return out;
}

TEST_F(ReplayTest, RecordedRunsVerifyWithTheirScoreCoinsAndHashes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* script;
    };
    const Case cases[] = {
        {"autopilot to its death", {"--autopilot", "--seed", "3"}, ""},
        {"autopilot, three minutes",
         {"--autopilot", "--seed", "11", "--invulnerable", "--frames", "10800"},
         ""},
        {"a player's run", {"--seed", "5", "--ads", "instant"}, kHumanRun},
        // The restart reloads the scene and starts the next run in its set-up; the file holds
        // that run, the last one.
        {"a run after a restart",
         {"--seed", "4"},
         "pref set IsGameNew int 1\nload 1\nframes 20\nclick StartButton\nframes 300\n"
         "call Top.Dead\nframes 90\nclick RestartButton\nframes 400\nslider 1\nframes 300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Record(c.args, c.script);
        const Journal j = Decode(bytes);
        ASSERT_GT(j.frames.size(), 600u);
        const VerifyResult r = replay::VerifyReplay(bytes, kGame);
        EXPECT_EQ(r.verdict, Verdict::Valid) << r.reason;
        EXPECT_EQ(r.score, j.score);
        EXPECT_EQ(r.coins, j.coins);
        EXPECT_EQ(r.seconds, j.seconds);
        EXPECT_EQ(r.firstDivergingSecond, 0u);
        EXPECT_GT(j.score, 0);
    }
}

// What the player's run is said to hold, it holds: every kind of operation, tilt and slider, and
// the pause screen's change of sensitivity travelling with the resume.
TEST_F(ReplayTest, APlayersRunKeepsEveryKindOfInput) {
    const Journal j = Decode(Record({"--seed", "5", "--ads", "instant"}, kHumanRun));
    std::set<replay::Operation> seen;
    bool sensitivity = false;
    for (const auto& o : j.operations) {
        seen.insert(o.operation);
        for (const auto& v : o.values)
            sensitivity |= v.key == "gyroSensitivity" && std::get<float>(v.value) == 2.5f;
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(sensitivity);
    bool tilt = false, slider = false, jumpKey = false;
    for (const auto& s : j.steps) {
        tilt |= s.tilt != 0;
        slider |= s.slider != 0;
        jumpKey |= s.jumpKey;
    }
    EXPECT_TRUE(tilt && slider && jumpKey);
}

// The long autopilot run picks up power-ups on the way, so its verification covers them.
TEST_F(ReplayTest, TheLongRunPlaysThroughPowerUps) {
    const auto bytes =
        Record({"--autopilot", "--seed", "11", "--invulnerable", "--frames", "10800"});
    const Journal j = Decode(bytes);
    log::Capture quiet(log::Level::Error);  // no services in this engine, and it says so
    MemoryStore store;
    Engine engine(store);
    RegisterScenes(engine);
    replay::Player player(engine, j);
    std::string error;
    ASSERT_TRUE(player.Begin(kGameScene, error)) << error;
    auto* top = engine.scene().FindObjectOfType<Top>(true);
    bool magnet = false, slowdown = false;
    while (player.PlayFrame()) {
        magnet |= top->isMagnetOn;
        slowdown |= top->isSlowdownOn;
    }
    EXPECT_TRUE(player.error().empty()) << player.error();
    EXPECT_TRUE(magnet || slowdown);
}

// The menu and the shop's showcase may run for any time before the start button: nothing they
// do may draw from the generator that deals the run its track.
TEST_F(ReplayTest, NothingBeforeTheStartDrawsFromTheRunsGenerator) {
    log::Capture quiet(log::Level::Error);
    MemoryStore store;
    store.SetInt("IsGameNew", 1);
    Engine engine(store, 9);
    RegisterScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
    const Random::State before = engine.random().state();
    for (int frame = 0; frame < 1800; ++frame) engine.Frame(1.0 / 60);
    EXPECT_EQ(engine.random().state().state, before.state);
}

// A run in a freshly loaded scene begins where the scene's set-up left the generator, whether
// PLAY on the menu started it or the set-up after PLAY AGAIN did: a server's ticket may deal
// either. A file that says the run began anywhere else is told apart.
TEST_F(ReplayTest, ARunInAFreshSceneFollowsItsSetUpAndAChosenStartDoesNot) {
    const std::string menu =
        "pref set IsGameNew int 1\nload 1\nframes 20\nclick StartButton\n"
        "frames 300\n";
    const std::string again = menu + "call Top.Dead\nframes 90\nclick RestartButton\nframes 300\n";
    const struct {
        const char* name;
        const std::string& script;
        bool chosenStart;
    } cases[] = {
        {"PLAY on the menu", menu, false},
        {"PLAY AGAIN", again, false},
        {"PLAY on the menu, its start chosen", menu, true},
        {"PLAY AGAIN, its start chosen", again, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j = Decode(Record({"--seed", "4"}, c.script));
        if (c.chosenStart) j.startRandom = Random(77).state();
        const VerifyResult r = replay::VerifyReplay(replay::EncodeReplay(j), kGame);
        EXPECT_EQ(r.startFollowsSetUp, !c.chosenStart);
        if (!c.chosenStart) {
            EXPECT_EQ(r.verdict, Verdict::Valid) << r.reason;
        }
    }
}

TEST_F(ReplayTest, TheSameInputsAtOtherFrameRatesVerify) {
    for (const char* fps : {"30", "60", "144"}) {
        SCOPED_TRACE(fps);
        const auto bytes =
            Record({"--seed", "8", "--ads", "instant", "--fps", fps}, AtFrameRate(kHumanRun, fps));
        const Journal j = Decode(bytes);
        const int step = replay::kStepsPerSecond / std::stoi(fps);
        // Every frame but the first (the scene's own 1/60 s) has the window's step.
        for (std::size_t f = 1; f < j.frames.size(); ++f) ASSERT_EQ(j.frames[f].step, step);
        const VerifyResult r = replay::VerifyReplay(bytes, kGame);
        EXPECT_EQ(r.verdict, Verdict::Valid) << r.reason;
        EXPECT_EQ(r.score, j.score);
    }
}

// A window shows the ball between its fixed-step poses, and the frame's behaviours see it there
// too (a magnet's coins fly at the ball as shown): a window's replay plays the same way, headless.
TEST_F(ReplayTest, AWindowsSmoothMotionPlaysTheSameHeadless) {
    log::Capture quiet(log::Level::Error);
    struct Stages : FrameStages {
        replay::Recorder* recorder = nullptr;
        void BeforeFixedStep() override { recorder->BeforeFixedStep(); }
    } stages;
    std::optional<Journal> kept;
    bool magnet = false;
    for (int seed = 1; seed <= 6 && !magnet; ++seed) {
        MemoryStore store;
        Engine engine(store, static_cast<std::uint64_t>(seed));
        replay::Recorder recorder(engine, [&](const Journal& j) { kept = j; });
        recorder.SetInvulnerable(true);
        stages.recorder = &recorder;
        engine.SetJournal(&recorder);
        engine.interpolation().SetEnabled(true);
        RegisterScenes(engine);
        engine.LoadSceneNow(kGameScene);
        store.SetInt("GyroEnabled", 0);
        engine.scene().FindObjectOfType<CoreButtonHandler>(true)->StartGameButton();
        Top& top = *engine.scene().FindObjectOfType<Top>(true);
        Autopilot pilot(engine);
        for (int frame = 0; frame < 7200; ++frame) {
            // As the host loop does: the driver between frames, then the frame's own note.
            top.invulnerable = true;
            pilot.BeforeFrame();
            recorder.BeforeFrame(replay::kStepsPerSecond / 60);
            engine.Frame(1.0 / 60, &stages);
            magnet |= top.isMagnetOn;
        }
        recorder.Finish();
    }
    ASSERT_TRUE(magnet) << "no autopilot run picked up a magnet";
    ASSERT_TRUE(kept && kept->interpolated);
    const VerifyResult r = replay::VerifyReplay(replay::EncodeReplay(*kept), kGame);
    EXPECT_EQ(r.verdict, Verdict::Valid) << r.reason;
    EXPECT_EQ(r.coins, kept->coins);
}

// One input changed by one step of its grid: the verifier names the first second whose state
// hash no longer matches, the one after the change.
TEST_F(ReplayTest, AnInputAlteredByOneStepIsCaughtAtItsSecond) {
    const auto bytes = Record({"--autopilot", "--seed", "4", "--invulnerable", "--frames", "3000"});
    const Journal original = Decode(bytes);
    struct Case {
        const char* name;
        void (*alter)(Journal&, std::size_t at);
        std::size_t at;  // fixed step (or frame) changed
    };
    const Case cases[] = {
        {"slider one unit",
         [](Journal& j, std::size_t at) {
             auto& v = j.steps[at].slider;
             v = static_cast<std::int16_t>(v > 0 ? v - 1 : v + 1);
         },
         1234},
        {"jump key pressed", [](Journal& j, std::size_t at) { j.steps[at].jumpKey = true; }, 1500},
        {"frame one unit longer", [](Journal& j, std::size_t at) { j.frames[at].step += 1; }, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j = original;
        c.alter(j, c.at);
        const VerifyResult r = replay::VerifyReplay(replay::EncodeReplay(j), kGame);
        EXPECT_EQ(r.verdict, Verdict::Mismatch);
        ASSERT_GT(r.firstDivergingSecond, 0u) << r.reason;
        // The change is seen no earlier than the hash after it, and soon after.
        double changedAt = static_cast<double>(c.at) * j.fixedStep;
        if (std::string(c.name).starts_with("frame")) {
            changedAt = 0;
            for (std::size_t f = 0; f < c.at; ++f)
                changedAt += replay::FrameStepGrid::Seconds(original.frames[f].step);
        }
        EXPECT_GE(r.firstDivergingSecond, static_cast<std::uint32_t>(changedAt));
        EXPECT_LE(r.firstDivergingSecond, static_cast<std::uint32_t>(changedAt) + 2);
        EXPECT_NE(r.reason.find("second"), std::string::npos) << r.reason;
    }
}

TEST_F(ReplayTest, BadReplaysAreRefusedWithTheReason) {
    const auto bytes = Record({"--autopilot", "--seed", "2", "--invulnerable", "--frames", "1200"});
    const Journal good = Decode(bytes);
    auto reencoded = [&](void (*change)(Journal&)) {
        Journal j = good;
        change(j);
        return replay::EncodeReplay(j);
    };
    auto flipped = bytes;
    flipped[flipped.size() / 2] ^= 0x10;
    auto badVersion = bytes;
    badVersion[4] = 9;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "does not start with"},
        {"not a replay", Bytes("hello, world"), "does not start with"},
        {"cut short", {bytes.begin(), bytes.begin() + bytes.size() / 3}, "checksum"},
        {"one bit flipped", flipped, "checksum"},
        {"another format", badVersion, "format version"},
        {"a longer run than its inputs",
         reencoded([](Journal& j) { j.seconds = replay::FramesSeconds(j) + 5; }), "longer than"},
        {"tilt beyond the sensor",
         reencoded([](Journal& j) { j.steps[300].tilt = 5 * replay::kSteeringUnits; }),
         "beyond the sensor's range"},
        {"a frame step too short", reencoded([](Journal& j) { j.frames[10].step = 10; }),
         "outside 1/500 to 1/10 s"},
        {"a frame step too long", reencoded([](Journal& j) { j.frames[10].step = 800; }),
         "outside 1/500 to 1/10 s"},
        {"hashes missing", reencoded([](Journal& j) { j.hashes.pop_back(); }), "state hashes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VerifyResult r = replay::VerifyReplay(c.file, kGame);
        EXPECT_EQ(r.verdict, Verdict::Refused);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
    // A claim the inputs do not come to is played, and found out.
    for (auto forge : {+[](Journal& j) { j.score += 100; }, +[](Journal& j) { j.coins += 1; }}) {
        const VerifyResult r = replay::VerifyReplay(reencoded(forge), kGame);
        EXPECT_EQ(r.verdict, Verdict::Mismatch);
        EXPECT_EQ(r.score, good.score);
        EXPECT_NE(r.reason.find("claims"), std::string::npos) << r.reason;
    }
    // The test switch is for tests: a verifier that does not allow it refuses its replays.
    const VerifyResult strict = replay::VerifyReplay(bytes, {RegisterScenes, kGameScene, false});
    EXPECT_EQ(strict.verdict, Verdict::Refused);
    EXPECT_NE(strict.reason.find("invulnerable"), std::string::npos);
}

TEST_F(ReplayTest, TheCommandLinePrintsOneJsonLine) {
    const auto path = (dir.path() / "run.rwr").string();
    Record({"--autopilot", "--seed", "6"});
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--verify", path}, 0, "{\"verdict\":\"valid\",\"score\":"},
        {{"--headless", "--verify", path + ".missing"}, 1, "\"verdict\":\"refused\""},
        {{"--verify", path}, 2, "go with --headless"},
    };
    for (const Case& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(c.args, {in, out, err, false}), c.code);
        const std::string said = out.str() + err.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (c.code != 2) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

}  // namespace
}  // namespace rw
