/*
 * Plays the game in a window: RunDesktop opens the window, sets up renderers and sound, loads a
 * scene and then repeats one cycle of pacing, input, script, autopilot and engine frame. Drawing
 * is not called from the loop; the engine reaches it through the render, renderInterface and
 * present callbacks set here. Those callbacks and the loop share the frame counter, the drawable
 * size and a FrameLog, which is how time spent in GL and in the swap can be taken out of the
 * frame's total.
 */
#include "app/Desktop.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>

#include "app/Autopilot.h"
#include "app/Snapshot.h"
#include "content/Meshes.h"
#include "content/Scenes.h"
#include "content/Synth.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/backend/sdl/SdlAudio.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "run/Top.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

namespace rw {

namespace {

// SIGUSR1 asks a windowed game for its snapshot (one JSON line on standard output), so a test
// that plays with real clicks can see where the game stands.
std::atomic<bool> snapshotAsked{false};
// Only sets a flag, because building and printing JSON is not allowed inside a signal handler; the
// loop does that after a frame. Several signals within one frame give one snapshot.
extern "C" void AskForSnapshot(int) {
    snapshotAsked = true;
}

// The clock never steps back, but its zero is arbitrary, so only differences between two calls
// mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Frame times of a windowed run, for --stats.
struct FrameLog {
    std::vector<double> total, work;
    std::vector<int> drawCalls;
    // Seconds for the current frame alone: render overwrites renderGl, renderInterface adds to it,
    // and present overwrites swap.
    double renderGl = 0, swap = 0;
    double firstFrame = 0;  // seconds from launch to the first frame on screen

    // Takes a copy because nth_element reorders its input. For an even count it gives the upper of
    // the two middle values: 1, 2, 3, 4 gives 3.
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    void Report(std::ostream& out) const {
        // total and work grow together, so this one test keeps max_element from being dereferenced
        // on either when empty.
        if (total.empty()) return;
        std::vector<int> calls = drawCalls;
        std::sort(calls.begin(), calls.end());
        out << "first frame on screen " << firstFrame * 1000 << " ms after launch\n";
        out << "frames: " << total.size() << ", frame time median " << Median(total) * 1000
            << " ms, worst " << *std::max_element(total.begin(), total.end()) * 1000
            << " ms; game work (update + draw "
            << "submission) median " << Median(work) * 1000 << " ms, worst "
            << *std::max_element(work.begin(), work.end()) * 1000 << " ms; draw calls median "
            << calls[calls.size() / 2] << ", most " << calls.back() << "\n";
    }
};

}  // namespace

// Returns 0 when the loop ends or the script quits, 1 when the window, a renderer or a script line
// fails, and 2 for an unknown scene.
int RunDesktop(Engine& engine, const Registry& registry, const Options& options,
               std::vector<ScriptLine> script, RunStreams io) {
    PrepareClips();
    SdlWindow window;
    std::string error;
    WindowOptions windowOptions;
    if (options.windowWidth) {
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
    }
    if (!window.Open(windowOptions, error)) {
        io.err << "rollway: " << error << "\n"
               << "rollway: with no display, run it with --headless (or under xvfb-run)\n";
        return 1;
    }
    MeshLibrary meshes;
    BuildMeshes(meshes);
    GlRenderer renderer(meshes);
    if (!renderer.Init(GlFlavor::Desktop, error)) {
        io.err << "rollway: " << error << "\n";
        return 1;
    }
    UiRenderer interfaceRenderer;
    if (!interfaceRenderer.Init(GlFlavor::Desktop, error)) {
        io.err << "rollway: " << error << "\n";
        // The guard below does not exist yet, so the renderer that did start has to be shut down
        // by hand.
        renderer.Shutdown();
        return 1;
    }
    // The renderers' GL objects go while the context is still there.
    struct ShutdownFirst {
        GlRenderer& r;
        UiRenderer& ui;
        // Locals are destroyed in reverse order, so this runs before the renderers' and the
        // window's destructors on every return from here on.
        ~ShutdownFirst() {
            ui.Shutdown();
            r.Shutdown();
        }
    } shutdown{renderer, interfaceRenderer};
    // Links open in the player's browser; SDL starts it without a shell.
    engine.openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };

    SdlAudio audio(engine.audio());
    // Failing sound is logged and the run goes on, unlike a failing window or renderer.
    if (!audio.Open(error)) log::Error(error);
    engine.interpolation().SetEnabled(true);
    RegisterScenes(engine);
    if (!engine.HasScene(options.scene)) {
        io.err << "rollway: no scene number " << options.scene << "\n";
        return 2;
    }
    engine.LoadSceneNow(options.scene);

    FrameLog frameLog;
    int width = 0, height = 0;
    std::int64_t frame = 0;
    // Captures this function's locals by reference, as the other two callbacks do, so they are
    // valid only while it runs.
    engine.render = [&](float) {
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        // The size starts at 0 by 0, so the first real size also triggers a resize.
        if (w != width || h != height) {
            renderer.Resize(w, h);
            width = w;
            height = h;
        }
        renderer.Prepare(engine);
        // Started after Prepare, so Prepare's time counts as game work and not as GL time.
        double glStart = Now();
        renderer.Render();
        frameLog.renderGl = Now() - glStart;
    };
    // The interface goes over the scene once the behaviours' OnGUI labels are in.
    engine.renderInterface = [&] {
        engine.ui().SetScreenSize(width, height);
        double start = Now();
        interfaceRenderer.Draw(engine.ui().BuildDrawList(engine.scene()));
        frameLog.renderGl += Now() - start;
        frameLog.drawCalls.push_back(renderer.stats().drawCalls +
                                     interfaceRenderer.stats().drawCalls);
        // frame counts from 0: with --frames 100 the picture is taken when frame is 99. Being
        // after Draw, it includes the interface.
        if (options.screenshot && frame + 1 == options.frames) {
            if (!WritePng(*options.screenshot, renderer.ReadPixels()))
                log::Error("cannot write the screenshot to ", *options.screenshot);
        }
    };
    engine.present = [&] {
        double start = Now();
        window.Swap();
        frameLog.swap = Now() - start;
        if (frameLog.firstFrame == 0) frameLog.firstFrame = SecondsSinceLaunch();
    };

    std::unique_ptr<Autopilot> pilot;
    if (options.autopilot) {
        // The autopilot steers with the slider, so the gyro setting is switched off before the run
        // is started.
        engine.prefs().SetInt(prefkeys::kGyroEnabled, 0);
        if (auto* handler = engine.scene().FindObjectOfType<CoreButtonHandler>(true))
            handler->StartGameButton();
        pilot = std::make_unique<Autopilot>(engine);
    }

    struct sigaction ask {};
    // Without a handler, SIGUSR1 would end the process.
    ask.sa_handler = AskForSnapshot;
    sigemptyset(&ask.sa_mask);
    sigaction(SIGUSR1, &ask, nullptr);

    ScriptRunner runner(engine, registry, io.out);
    size_t next = 0;
    std::int64_t waitFrames = 0;
    const int fps = engine.display().targetFrameRate > 0 ? engine.display().targetFrameRate : 60;
    for (; options.frames == 0 || frame < options.frames; ++frame) {
        double dt = window.Pace(fps);
        // The first step is one nominal frame, 1/60 s at 60 fps, whatever Pace measured.
        if (frame == 0) dt = 1.0 / fps;
        if (!window.Poll(engine.input(), dt)) break;
        // The script runs between frames, as it does headless; "frames N" lets N frames play.
        while (waitFrames == 0 && next < script.size()) {
            const ScriptLine& line = script[next++];
            if (const auto* f = std::get_if<cmd::Frames>(&line.command)) {
                waitFrames = f->count;
                continue;
            }
            auto result = runner.Execute(line.command, error);
            if (result == ScriptRunner::Result::Failed) {
                io.err << "rollway: script line " << line.number << ": " << error << "\n";
                return 1;
            }
            if (result == ScriptRunner::Result::Quit) return 0;
        }
        // Counts the frame about to be played. "frames 3" sets 3, this pass and the next two bring
        // it to 0, and the command after it runs on the fourth pass, before that pass's frame.
        if (waitFrames > 0) --waitFrames;
        // Comes after Poll and the script, so the pilot's choice is the last input set before the
        // frame that uses it.
        if (pilot) pilot->BeforeFrame();
        double start = Now();
        engine.Frame(dt);
        double took = Now() - start;
        if (options.stats) {
            frameLog.total.push_back(took);
            // The callbacks ran inside Frame, so both values belong to this frame: 10 ms with 3 in
            // GL and 5 in the swap leaves 2 ms of work.
            frameLog.work.push_back(took - frameLog.renderGl - frameLog.swap);
        }
        // exchange reads and clears in one step, so a signal arriving in between is not lost; endl
        // flushes, so a waiting test sees the line at once.
        if (snapshotAsked.exchange(false)) io.out << Snapshot(engine, registry) << std::endl;
        if (engine.quitRequested()) break;
    }
    if (options.stats) frameLog.Report(io.out);
    return 0;
}

}  // namespace rw
