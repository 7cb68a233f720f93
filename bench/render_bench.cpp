// The renderer's CPU side of a frame in the middle of a run at 540x960: stepping particles,
// finding the camera, culling the whole generated track, batching and uploading instance data;
// and, for scale, a whole frame on this machine's GL (Mesa's software rasteriser under CI).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "content/Meshes.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/UiSystem.h"
#include "run/Top.h"

namespace rw {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// A hidden 540x960 window with a GL 3.3 core context, a run five seconds in and a renderer.
class RenderRig {
public:
    static std::unique_ptr<RenderRig> Open(std::string& why, bool run = true) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no SDL video: ") + SDL_GetError();
            return nullptr;
        }
        auto rig = std::unique_ptr<RenderRig>(new RenderRig);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        rig->window_ = SDL_CreateWindow("render bench", 0, 0, kWidth, kHeight,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (rig->window_) rig->context_ = SDL_GL_CreateContext(rig->window_);
        if (!rig->context_) {
            why = std::string("no GL context: ") + SDL_GetError();
            return nullptr;
        }
        BuildMeshes(rig->meshes_);
        rig->renderer_ = std::make_unique<GlRenderer>(rig->meshes_);
        if (!rig->renderer_->Init(GlFlavor::Desktop, why)) return nullptr;
        rig->renderer_->Resize(kWidth, kHeight);

        Engine& e = rig->engine_;
        BuildMaterials(e.materials());
        RegisterScenes(e);
        e.LoadSceneNow(kGameScene);
        Top& top = *e.scene().FindObjectOfType<Top>(true);
        // Nothing on the track ends this run.
        if (auto* volume = top.gameObject().GetComponent<SphereCollider>()) volume->enabled = false;
        if (auto* r = top.gameObject().GetComponent<MeshRenderer>()) r->material = materials::kNeon;
        if (run) top.StartGame();
        for (int k = 0; k < 300; ++k) e.Frame(1.0 / 60);
        rig->interface_ = std::make_unique<UiRenderer>();
        if (!rig->interface_->Init(GlFlavor::Desktop, why)) return nullptr;
        return rig;
    }
    ~RenderRig() {
        if (interface_) interface_->Shutdown();
        if (renderer_) renderer_->Shutdown();
        renderer_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Engine& engine() { return engine_; }
    GlRenderer& renderer() { return *renderer_; }
    UiRenderer& interface() { return *interface_; }

private:
    RenderRig() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    MeshLibrary meshes_;
    MemoryStore store_;
    Engine engine_{store_, 7};
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiRenderer> interface_;
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void Report(benchmark::State& state, const FrameStats& s) {
    state.counters["draws"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["culled"] = s.culled;
    state.counters["triangles"] = static_cast<double>(s.triangles);
}

void BM_RenderPrepare(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    std::string why;
    auto rig = RenderRig::Open(why);
    if (!rig) {
        state.SkipWithError(why.c_str());
        return;
    }
    rig->renderer().Draw(rig->engine());  // meshes uploaded before timing
    for (auto _ : state) rig->renderer().Prepare(rig->engine());
    rig->renderer().Render();  // so the counters show this frame's draws too
    Report(state, rig->renderer().stats());
}
BENCHMARK(BM_RenderPrepare)->Unit(benchmark::kMicrosecond);

// The argument is the quality tier: 0 high, 1 medium, 2 low.
void BM_RenderWholeFrame(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    std::string why;
    auto rig = RenderRig::Open(why);
    if (!rig) {
        state.SkipWithError(why.c_str());
        return;
    }
    const auto tier = static_cast<QualityTier>(state.range(0));
    rig->renderer().SetQuality(tier);
    state.SetLabel(QualityTierName(tier));
    rig->renderer().Draw(rig->engine());
    for (auto _ : state) {
        rig->renderer().Draw(rig->engine());
        glFinish();
    }
    Report(state, rig->renderer().stats());
}
BENCHMARK(BM_RenderWholeFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A shown frame as the window draws it, the swap aside: a step of the game, the 3D frame, the
// interface over it, and the wait for the GL to finish. cpu_all is the whole process's CPU time a
// frame, the rasteriser's threads included. Arguments: the tier (0 high, 1 medium, 2 low); 0 for
// the menu or 1 for a run; what is drawn: 0 both, 1 the 3D frame alone, 2 the interface alone.
void BM_ShownFrame(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    std::string why;
    const bool run = state.range(1) != 0;
    const auto parts = state.range(2);
    auto rig = RenderRig::Open(why, run);
    if (!rig) {
        state.SkipWithError(why.c_str());
        return;
    }
    const auto tier = static_cast<QualityTier>(state.range(0));
    rig->renderer().SetQuality(tier);
    const char* drawn[] = {"", " 3D only", " interface only"};
    state.SetLabel(std::string(QualityTierName(tier)) + (run ? " run" : " menu") +
                   drawn[std::clamp<int>(static_cast<int>(parts), 0, 2)]);
    Engine& e = rig->engine();
    e.ui().SetScreenSize(kWidth, kHeight);
    auto frame = [&] {
        e.Frame(1.0 / 60);
        if (parts != 2) rig->renderer().Draw(e);
        const DrawList& list = e.ui().BuildDrawList(e.scene());
        if (parts != 1) rig->interface().Draw(list);
        glFinish();
    };
    for (int k = 0; k < 10; ++k) frame();  // meshes and glyphs uploaded before timing
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) frame();
    state.counters["cpu_all_ms"] =
        benchmark::Counter(ProcessCpuMs() - cpu0, benchmark::Counter::kAvgIterations);
    Report(state, rig->renderer().stats());
}
BENCHMARK(BM_ShownFrame)
    ->ArgsProduct({{0, 2}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace rw
