// The one GL renderer: GL 3.3 core on the desktop, GLES 3.0 / WebGL2 on the web, told apart only
// by the shader version line. It draws the scene's enabled mesh renderers and particle systems as
// the first enabled camera sees them, grouped into one instanced draw per mesh and material, into
// an HDR target; then bloom, tone mapping and the frame into the window (or a framebuffer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/gl/ImageFile.h"
#include "platform/render/gl/QualityTier.h"

namespace rw {

class Engine;
class MeshLibrary;

enum class GlFlavor {
    Desktop,  // OpenGL 3.3 core: "#version 330 core"
    Es,       // OpenGL ES 3.0 and WebGL2: "#version 300 es"
};

struct RenderSettings {
    int msaaSamples = 4;  // the most any tier may use; 0 or 1: none; clamped to what the GL offers
    float exposure = 1.0f;
    // Light above the threshold blooms; the knee softens the start of it.
    float bloomThreshold = 1.0f;
    float bloomKnee = 0.6f;
    float bloomStrength = 0.4f;
    float bloomScatter = 0.6f;  // how much of each wider blur reaches the frame
    float vignette = 0.35f;
};

struct FrameStats {
    int drawCalls = 0;
    std::int64_t triangles = 0;
    int batches = 0;    // mesh-and-material groups drawn
    int instances = 0;  // renderers drawn
    int culled = 0;     // renderers left out as outside the view
    int particles = 0;
    int meshUploads = 0;    // meshes sent to the GPU this frame
    int invalidations = 0;  // targets told their contents are no longer needed
    bool hasCamera = false;
};

class GlRenderer {
public:
    // The meshes must outlive the renderer; each is uploaded the first time something shows it.
    explicit GlRenderer(const MeshLibrary& meshes);
    // Does not touch the GL: call Shutdown while the context is still current.
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // After the context is made current: compiles the shaders and makes the fixed buffers. False,
    // with the reason in `error`, when the GL cannot run them.
    bool Init(GlFlavor flavor, std::string& error);
    // Frees every GL object; the context must be current.
    void Shutdown();
    bool ready() const;
    // What the GL calls itself (GL_RENDERER), asked once at Init.
    const std::string& glName() const;

    // The drawable size in pixels; call after Init and whenever the window changes size.
    void Resize(int width, int height);
    // The tier to draw at (High until told otherwise); remakes the targets when it changes after
    // Init.
    void SetQuality(QualityTier tier);
    QualityTier quality() const;
    // Where the finished frame goes: 0 (the default) is the window's back buffer.
    void SetTargetFramebuffer(unsigned framebuffer);

    // One frame of the engine's scene: Prepare, then Render.
    void Draw(Engine& engine);
    // The CPU side of a frame: steps the particles up to the game time, finds the camera, culls,
    // groups the renderers into instanced batches and uploads the instance data.
    void Prepare(Engine& engine);
    // The GL side: the draws, the bloom and the tone mapping of what Prepare gathered.
    void Render();

    // The last finished frame, top row first (call before the buffers are swapped).
    PixelImage ReadPixels() const;

    const FrameStats& stats() const;
    RenderSettings& settings();
    // Whether the float target was available (without it emission only glows below 1).
    bool hdr() const;
    int samples() const;
    // The drawable's size, and the size the 3D frame is drawn at before it is scaled up to it.
    int width() const;
    int height() const;
    int sceneWidth() const;
    int sceneHeight() const;
    // What the renderer's own targets take of the GPU's memory, from their sizes and formats.
    std::int64_t targetBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rw
