// The renderer's CPU side of a frame in the middle of a run at 540x960: stepping particles,
// finding the camera, culling the whole generated track, batching and uploading instance data;
// and, for scale, a whole frame on this machine's GL (Mesa's software rasteriser under CI).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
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
#include "platform/store/MemoryStore.h"
#include "run/Top.h"

namespace rw {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// A hidden 540x960 window with a GL 3.3 core context, a run five seconds in and a renderer.
class RenderRig {
public:
    static std::unique_ptr<RenderRig> Open(std::string& why) {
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
        top.StartGame();
        for (int k = 0; k < 300; ++k) e.Frame(1.0 / 60);
        return rig;
    }
    ~RenderRig() {
        if (renderer_) renderer_->Shutdown();
        renderer_.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    Engine& engine() { return engine_; }
    GlRenderer& renderer() { return *renderer_; }

private:
    RenderRig() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    MeshLibrary meshes_;
    MemoryStore store_;
    Engine engine_{store_, 7};
    std::unique_ptr<GlRenderer> renderer_;
};

void Report(benchmark::State& state, const FrameStats& s) {
    state.counters["draws"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["culled"] = s.culled;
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

}  // namespace
}  // namespace rw
