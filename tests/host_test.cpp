// The one host loop on the headless platform: its clock, its fixed steps, what would be heard,
// and the three ways a run is driven (a script, typed commands, the autopilot).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/Host.h"
#include "app/RunDriver.h"
#include "app/Script.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "platform/Registry.h"
#include "platform/audio/AudioSource.h"
#include "platform/backend/headless/HeadlessHost.h"
#include "platform/backend/sdl/SdlHost.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/ImageFile.h"
#include "platform/render/gl/TierChoice.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"
#include "support/Files.h"
#include "tests/support/GlTest.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

std::vector<ScriptLine> Parse(const std::string& script) {
    std::vector<ScriptLine> lines;
    std::istringstream text(script);
    std::string line, error;
    for (int number = 1; std::getline(text, line); ++number) {
        auto command = ParseCommand(line, Registry::Global(), error);
        EXPECT_TRUE(command) << line << ": " << error;
        if (command) lines.push_back({number, *command});
    }
    return lines;
}

LoopOptions Headless(int scene = kGameScene) {
    LoopOptions options;
    options.scene = scene;
    options.endWithCommands = true;
    return options;
}

// A headless run through the loop, as `rollway --headless` makes one.
struct HeadlessRun {
    HeadlessRun() { RegisterGameClasses(Registry::Global()); }
    bool Start(const std::string& script, const LoopOptions& options = Headless()) {
        SetDefaultConfiguration(engine.config());
        if (!StartServices(engine, options, startError)) return false;
        driver.SetScript(Parse(script));
        loop.SetDriver(&driver);
        return loop.Start(options, startError);
    }

    MemoryStore store;
    Engine engine{store, 7};
    HeadlessHost host;
    std::istringstream in;
    std::ostringstream out, err;
    RunDriver driver{engine, Registry::Global(), {in, out, err, false}};
    HostLoop loop{host, engine};
    std::string startError;
};

TEST(HostLoopTest, FramesAreASixtiethAndFixedStepsFallAsTheClockGivesThem) {
    struct Case {
        int frames;
        int fixedSteps;  // of 0.02 s in frames / 60 s
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{7, 5}, Case{60, 50}}) {
        SCOPED_TRACE(c.frames);
        HeadlessRun run;
        ASSERT_TRUE(run.Start("frames " + std::to_string(c.frames))) << run.startError;
        EXPECT_EQ(run.loop.Run(), 0);
        const Time& time = run.engine.time();
        EXPECT_EQ(time.frameCount, c.frames);
        EXPECT_DOUBLE_EQ(run.host.Now(), c.frames / 60.0);
        EXPECT_NEAR(time.unscaledTime, c.frames / 60.0, 1e-9);
        EXPECT_NEAR(time.fixedTime, c.fixedSteps * static_cast<double>(time.fixedDeltaTime), 1e-6);
        EXPECT_EQ(run.host.framesPresented(), c.frames) << "each frame is presented, if to nobody";
    }
}

TEST(HostLoopTest, TheNullAudioDeviceKeepsPlaybackInStepWithTheClock) {
    HeadlessRun run;
    ASSERT_TRUE(run.Start("frames 30\nframes 60\n")) << run.startError;
    Engine& engine = run.engine;
    HostLoop& loop = run.loop;
    AudioClip clip;
    clip.name = "test.tone";
    clip.channels = 1;
    clip.samples.assign(Mixer::kSampleRate, 0.25f);  // one second
    engine.audio().AddClip(std::move(clip));
    auto& source = engine.scene().CreateObject("Tone").AddComponent<AudioSource>();
    source.clip = "test.tone";
    source.Play();

    for (int k = 0; k < 30; ++k) ASSERT_TRUE(loop.Frame());
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5, 1.5 / 60) << "half a second of a one-second clip";
    EXPECT_FALSE(engine.audio().deviceAttached());
    EXPECT_EQ(engine.audio().framesRendered(), 0) << "nothing pulled: the mixer kept time";
    while (loop.Frame()) {
    }
    EXPECT_FALSE(source.isPlaying()) << "the clip ended after a second of frames";
}

TEST(HostLoopTest, HidingTheGamePausesARunUnderWayAndNothingElse) {
    struct Case {
        const char* when;
        int framesBeforeHiding;  // after the start button
        bool pausedBefore;
        bool paused;
    };
    // The start-up count lasts 3 s; a run cannot be paused before it ends.
    const Case cases[] = {{"in the start-up count", 60, false, false},
                          {"while the run plays", 300, false, true},
                          {"when it is paused already", 300, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        HeadlessRun run;
        ASSERT_TRUE(run.Start("frames 1000")) << run.startError;
        ASSERT_TRUE(run.loop.Frame());
        auto* handler = run.engine.scene().FindObjectOfType<CoreButtonHandler>(true);
        ASSERT_NE(handler, nullptr);
        handler->StartGameButton();
        for (int k = 0; k < c.framesBeforeHiding; ++k) ASSERT_TRUE(run.loop.Frame());
        if (c.pausedBefore) handler->InGamePause();
        const bool wasPaused = handler->isGamePaused;
        EXPECT_EQ(wasPaused, c.pausedBefore);
        run.host.SetHidden(true);
        EXPECT_EQ(handler->isGamePaused, c.paused);
        // Pausing twice would resume, or stack a second pause screen.
        run.host.SetHidden(false);
        run.host.SetHidden(true);
        EXPECT_EQ(handler->isGamePaused, c.paused);
        if (c.paused) {
            auto* top = run.engine.scene().FindObjectOfType<Top>(true);
            const int track = top->trackNo;
            for (int k = 0; k < 120; ++k) ASSERT_TRUE(run.loop.Frame());
            EXPECT_EQ(top->trackNo, track) << "the paused run stands still";
        }
    }
}

TEST(HostLoopTest, AScriptStopsAtItsFirstFailureOrAtQuit) {
    struct Case {
        const char* script;
        int code;
        std::int64_t frames;
        const char* err;
    };
    const Case cases[] = {
        {"frames 2\ndump\n", 0, 2, ""},
        {"frames 3\nquit\nframes 5\n", 0, 3, ""},
        {"frames 0\nframes 2\nload 9\nframes 4\n", 1, 2, "script line 3: no scene number 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        HeadlessRun run;
        ASSERT_TRUE(run.Start(c.script)) << run.startError;
        EXPECT_EQ(run.loop.Run(), c.code);
        EXPECT_EQ(run.engine.time().frameCount, c.frames);
        EXPECT_NE(run.err.str().find(c.err), std::string::npos) << run.err.str();
    }
}

TEST(HostLoopTest, TypedCommandsRunAsTheyComeAndABadOneIsOnlyReported) {
    HeadlessRun run;
    std::istringstream typed("frames 2\nbogus\nload 9\nframes 1\ndump\n");
    run.driver.SetInteractive(&typed);
    ASSERT_TRUE(run.Start("")) << run.startError;
    EXPECT_EQ(run.loop.Run(), 0);
    const std::string err = run.err.str();
    EXPECT_NE(err.find("line 2: unknown command \"bogus\""), std::string::npos) << err;
    EXPECT_NE(err.find("line 3: no scene number 9"), std::string::npos) << err;
    EXPECT_NE(run.out.str().find("\"frame\":3"), std::string::npos) << run.out.str();
}

TEST(HostLoopTest, TheAutopilotStartsTheRunAndReportsItAtTheFrameLimit) {
    HeadlessRun run;
    LoopOptions options = Headless();
    options.autopilot = true;
    options.invulnerable = true;
    options.frames = 240;
    ASSERT_TRUE(run.Start("", options)) << run.startError;
    EXPECT_EQ(run.store.GetInt(prefkeys::kGyroEnabled, 1), 0) << "it steers with the slider";
    EXPECT_EQ(run.loop.Run(), 0);
    auto* top = run.engine.scene().FindObjectOfType<Top>(true);
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(top->isDead);
    EXPECT_GT(top->trackNo, 0) << "the ball rolled on";
    EXPECT_EQ(run.engine.time().frameCount, 240);
    EXPECT_NE(run.out.str().find("after 240 frames"), std::string::npos) << run.out.str();
    EXPECT_NE(run.out.str().find("frame limit"), std::string::npos) << run.out.str();
}

// A window shows the ball part way between two fixed steps; a run played there is verified
// headless, where nothing is shown. What the window shows must change nothing the simulation
// does: the same run with and without interpolation, second for second, bit for bit.
TEST(HostLoopTest, WhatAWindowShowsBetweenStepsChangesNothingOfTheRun) {
    std::string traces[2];
    for (int k = 0; k < 2; ++k) {
        HeadlessRun run;
        LoopOptions options = Headless();
        options.autopilot = true;
        options.invulnerable = true;
        options.frames = 2 * 3600;
        run.driver.SetStateTrace(true);
        ASSERT_TRUE(run.Start("", options)) << run.startError;
        run.engine.interpolation().SetEnabled(k == 1);
        EXPECT_EQ(run.loop.Run(), 0);
        traces[k] = run.out.str();
    }
    ASSERT_NE(traces[0].find("second 119 "), std::string::npos) << traces[0];
    // Flying coins are what the magnet makes: the run must have had one for this to mean much.
    EXPECT_NE(traces[0].find(" flying=1"), std::string::npos) << traces[0];
    std::istringstream a(traces[0]), b(traces[1]);
    std::string lineA, lineB;
    while (std::getline(a, lineA)) {
        ASSERT_TRUE(std::getline(b, lineB));
        // The heap's size is no part of the run.
        if (lineA.rfind("autopilot: heap", 0) == 0) continue;
        ASSERT_EQ(lineA, lineB);
    }
}

TEST(HostLoopTest, TheAutopilotNeedsARunToPlay) {
    HeadlessRun run;
    LoopOptions options = Headless(kSplashScene);
    options.autopilot = true;
    EXPECT_FALSE(run.Start("", options));
    EXPECT_EQ(run.startError, "autopilot: this scene has no run to play");
    EXPECT_EQ(run.loop.exitCode(), 1);
}

TEST(HostLoopTest, EndsWithTheAudioDeviceNoLongerPullingFromTheEnginesMixer) {
    // The desktop's order: the platform first, then the engine, then the loop.
    SdlHost host;
    MemoryStore store;
    Engine engine{store, 7};
    std::string error;
    {
        HostLoop loop{host, engine};
        ASSERT_TRUE(host.OpenAudio(engine.audio(), error)) << error;
        ASSERT_TRUE(engine.audio().deviceAttached());
    }
    EXPECT_FALSE(engine.audio().deviceAttached()) << "the engine (and its mixer) may go now";
}

// The headless platform drawing into the tests' own hidden GL window.
class HeadlessHostWithGl : public HeadlessHost {
public:
    Graphics graphics() const override { return Graphics::Gl33; }
    void DrawableSize(int& width, int& height) const override {
        width = 270;
        height = 480;
    }
};

// The first frame waits for nothing but the interface's program: the 3D renderer is made once
// that frame is presented (its meshes after the first frame, its programs and targets after the
// second), at the tier the game picks for the GL, and the songs are asked for once the 3D renderer
// has drawn a frame.
TEST(HostLoopTest, TheFirstFrameIsOnScreenBeforeThe3DRendererIsMade) {
    RegisterGameClasses(Registry::Global());
    std::string why;
    auto context = gl_test::GlContext::Open(GlFlavor::Desktop, 270, 480, why);
    if (!context) GTEST_SKIP() << why;
    MemoryStore store;
    Engine engine{store, 7};
    SetDefaultConfiguration(engine.config());
    HeadlessHostWithGl host;
    {
        HostLoop loop{host, engine};
        LoopOptions options = Headless(kSplashScene);
        options.frames = 4;
        ASSERT_TRUE(loop.Start(options, why)) << why;
        EXPECT_EQ(loop.renderer(), nullptr);
        ASSERT_TRUE(loop.Frame());
        EXPECT_EQ(loop.renderer(), nullptr) << "its meshes only, after the first frame";
        EXPECT_FALSE(loop.songsAsked());
        ASSERT_TRUE(loop.Frame());
        ASSERT_NE(loop.renderer(), nullptr) << "made just after the second frame";
        EXPECT_TRUE(loop.renderer()->ready());
        EXPECT_EQ(loop.renderer()->quality(), FirstGuessTier(loop.renderer()->glName(), 270, 480));
        EXPECT_FALSE(loop.songsAsked()) << "not while the 3D programs are still to compile";
        ASSERT_TRUE(loop.Frame());
        EXPECT_TRUE(loop.songsAsked()) << "once the 3D renderer's first frame is presented";
        while (loop.Frame()) {
        }
        EXPECT_EQ(loop.exitCode(), 0);
    }
}

// The game's binary with these arguments and no display, as a shell runs it; its standard output.
// A run that loads the GL driver skips the leak check: the driver leaves memory LeakSanitizer
// cannot pin on anyone (our own leaks show in the run without it).
std::string RunBinary(const std::string& arguments, bool loadsDriver, int& code) {
    const std::string leaks =
        loadsDriver ? "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " : "";
    const std::string command = "env -u DISPLAY " + leaks + "'" ROLLWAY_BINARY "' " + arguments;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    code = pclose(pipe);
    return out;
}

TEST(HeadlessScreenshot, IsDrawnOffscreenWithoutChangingTheRun) {
    test::TempFolder folder;
    const auto script = folder.path() / "run.txt";
    const auto png = folder.path() / "last.png";
    test::WriteBytes(script, "call Top.StartGame\nframes 90\ndump\n");
    const std::string run = "--headless --no-save --seed 4 --script '" + script.string() + "'";
    int plain = -1, shot = -1;
    const std::string without = RunBinary(run, false, plain);
    const std::string with = RunBinary(run + " --screenshot '" + png.string() + "'", true, shot);
    ASSERT_EQ(plain, 0);
    ASSERT_EQ(shot, 0) << with;
    EXPECT_EQ(with, without) << "drawing the picture changes nothing of the run";
    PixelImage image;
    ASSERT_TRUE(ReadPng(png.string(), image));
    EXPECT_EQ(image.width, 1080);
    EXPECT_EQ(image.height, 1920);
    int lit = 0;
    for (std::size_t k = 0; k + 3 < image.rgba.size(); k += 4)
        lit += image.rgba[k] + image.rgba[k + 1] + image.rgba[k + 2] > 300;
    EXPECT_GT(lit, 1000) << "the neon track shows";
}

}  // namespace
}  // namespace rw
