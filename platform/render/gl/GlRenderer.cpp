/*
 * Draws an engine's scene with OpenGL in two halves. Prepare steps the particles, finds the
 * camera, culls and groups the mesh renderers and uploads the frame's instance and particle data;
 * Render then plays it back through the GL: solids, shading decals, particles, multisample
 * resolve, bloom and tone mapping into the target framebuffer. Impl holds the state both halves
 * share. Init needs a current GL context and comes before drawing, a Resize before it is kept
 * until then, and Shutdown needs the context too.
 */
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSim.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/UniformCache.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstdlib>

// A browser answers GL_RENDERER with its own name ("WebKit WebGL"); the GPU's real name, where the
// browser tells it, comes from WEBGL_debug_renderer_info. A malloc'd string, or null.
// clang-format off
EM_JS(char*, rw_unmasked_gl_renderer, (), {
    var gl = typeof GLctx !== "undefined" ? GLctx : null;
    var info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    var name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
    if (!name) return 0;
    var size = lengthBytesUTF8(name) + 1;
    var p = _malloc(size);
    stringToUTF8(name, p, size);
    return p;
});
// clang-format on
#endif

namespace rw {

namespace {

// Three floats of position, three of normal and four of colour with no padding; MeshIndex uploads
// the array byte for byte.
static_assert(sizeof(Vertex) == 10 * sizeof(float), "vertices go to the GL as they are");

constexpr int kMostBloomLevels = 5;
constexpr int kInstanceFloats = 12;  // three rows of a world matrix
constexpr int kParticleFloats = 12;  // position, size, colour, stretch, one spare

// Row-major 4x4.
struct Mat4 {
    // Starts as zeros, so ViewMatrix and Projection write just the entries they need.
    std::array<float, 16> m{};

    float& at(int r, int c) { return m[static_cast<size_t>(r * 4 + c)]; }
    float at(int r, int c) const { return m[static_cast<size_t>(r * 4 + c)]; }
    // The right-hand matrix acts first on a point: Projection times ViewMatrix takes world to view
    // and then to clip space.
    Mat4 operator*(const Mat4& o) const {
        Mat4 out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(r, k) * o.at(k, c);
                out.at(r, c) = s;
            }
        return out;
    }
    // The GL wants columns first.
    std::array<float, 16> ColumnMajor() const {
        std::array<float, 16> out{};
        // The translation's x, at row 0 and column 3, moves from index 3 to index 12.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out[static_cast<size_t>(c * 4 + r)] = at(r, c);
        return out;
    }
};

// The rows of a rotation.
void RotationRows(const Quat& q, float r[3][3]) {
    // Needs a unit quaternion. A quarter turn about y has y = w = 0.7071, which makes r[0][2] 1
    // and r[2][0] -1, so a point on +z lands on +x.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    r[0][0] = 1 - 2 * (y * y + z * z);
    r[0][1] = 2 * (x * y - z * w);
    r[0][2] = 2 * (x * z + y * w);
    r[1][0] = 2 * (x * y + z * w);
    r[1][1] = 1 - 2 * (x * x + z * z);
    r[1][2] = 2 * (y * z - x * w);
    r[2][0] = 2 * (x * z - y * w);
    r[2][1] = 2 * (y * z + x * w);
    r[2][2] = 1 - 2 * (x * x + y * y);
}

// World to view: x to the camera's right, y up, z ahead. The world is left-handed (+x to the
// right of +z seen from above), so this keeps its handedness and the projection below, not a
// flipped axis, maps ahead into the GL's depth range.
Mat4 ViewMatrix(Vec3 eye, const Quat& rotation) {
    const Vec3 r = rotation * Vec3::Right(), u = rotation * Vec3::Up(),
               f = rotation * Vec3::Forward();
    Mat4 v;
    const Vec3 axes[3] = {r, u, f};
    // Each row projects onto one camera axis, and the last column takes away the eye's own share.
    // The eye lands at the origin, and a point d straight ahead at (0, 0, d).
    for (int k = 0; k < 3; ++k) {
        v.at(k, 0) = axes[k].x;
        v.at(k, 1) = axes[k].y;
        v.at(k, 2) = axes[k].z;
        v.at(k, 3) = -Dot(axes[k], eye);
    }
    v.at(3, 3) = 1;
    return v;
}

// A left-handed perspective into GL clip space: depth from -1 at near to 1 at far, w = view z.
// Seen this way a face whose corners run clockwise on screen faces the camera.
Mat4 Projection(float fovYDeg, float aspect, float nearClip, float farClip) {
    // Scales the top edge of the view to 1; at 90 degrees the factor is 1.
    const float f = 1.0f / std::tan(fovYDeg * kDegToRad * 0.5f);
    Mat4 p;
    p.at(0, 0) = f / aspect;
    p.at(1, 1) = f;
    // With near 1 and far 3 these two entries are 2 and -3: z = 1 gives -1 over w = 1, and z = 3
    // gives 3 over w = 3, so 1. near must be above zero and differ from far.
    p.at(2, 2) = (farClip + nearClip) / (farClip - nearClip);
    p.at(2, 3) = -2 * farClip * nearClip / (farClip - nearClip);
    p.at(3, 2) = 1;
    return p;
}

// A point is on the inner side where Dot(n, p) + d is zero or more. n has length 1, so the sum is
// a distance in world units that Prepare can compare with a radius.
struct Plane {
    Vec3 n;
    float d;
};

std::array<Plane, 6> FrustumPlanes(const Mat4& m) {
    std::array<Plane, 6> planes;
    auto row = [&m](int r) {
        return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)};
    };
    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Row 3 gives w,
    // so row 3 plus row 0 is the left plane and row 3 minus row 0 the right one.
    const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const std::array<float, 4>* others[3] = {&r0, &r1, &r2};
    int k = 0;
    for (const auto* o : others)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n{r3[0] + sign * (*o)[0], r3[1] + sign * (*o)[1], r3[2] + sign * (*o)[2]};
            float d = r3[3] + sign * (*o)[3];
            float len = Length(n);
            planes[static_cast<size_t>(k++)] = {n / len, d / len};
        }
    return planes;
}

// The mesh's vertex attributes (0 position, 1 normal, 2 colour) from the bound array buffer, and
// the per-instance ones (3 to 5) stepping once an instance, into the bound vertex array.
void PointVertexAttributes() {
    // The GL records the array buffer bound at each pointer call, so the mesh's vertex buffer must
    // be bound by now.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    // The pointers for 3 to 5 are left to PointSlot, as they depend on where a slot starts in the
    // instance buffer.
    for (GLuint k = 3; k < 6; ++k) {
        glEnableVertexAttribArray(k);
        glVertexAttribDivisor(k, 1);
    }
}

}  // namespace

struct GlRenderer::Impl {
    // Keeps a reference, so the mesh library has to outlive the renderer's use of it.
    explicit Impl(const MeshLibrary& m) : meshes(m) {}

    // ---- GL objects ----
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        int triangles = 0;
        Vec3 boundsCentre;
        float boundsRadius = 0;
        // Leads to an index in `slots`. The name is the key because material indices are dealt out
        // anew in each frame.
        std::unordered_map<std::string, int> slotOf;  // by material name
    };
    // A mesh-and-material pair's place in the instance buffer, kept from frame to frame with a
    // vertex array pointing at it, so a steady frame sets no vertex state at all.
    struct Slot {
        GLuint vao = 0;
        int mesh = 0;
        // Counted in instances, not floats or bytes. A slot of capacity 8 owns 8 places even when
        // fewer are drawn.
        int first = 0, capacity = 0;
    };
    // A program, its uniforms' locations, and what was last sent to them: a steady frame sends
    // only what changed.
    struct Program {
        GLuint id = 0;
        std::unordered_map<std::string, GLint> uniforms;
        UniformCache sent;
        GLint operator[](const char* name) const {
            // A uniform the program lacks, or one the linker dropped, gives -1, a location the
            // glUniform calls ignore.
            auto it = uniforms.find(name);
            return it != uniforms.end() ? it->second : -1;
        }
        // The glUniform calls write to the program in use, so this program must be current before
        // any Set; otherwise the cache would remember a value that went elsewhere.
        void Set(const char* name, float a) {
            const GLint at = (*this)[name];
            if (sent.Changed(at, &a, sizeof a)) glUniform1f(at, a);
        }
        void Set(const char* name, float a, float b) {
            const GLint at = (*this)[name];
            const float v[2] = {a, b};
            if (sent.Changed(at, v, sizeof v)) glUniform2f(at, a, b);
        }
        void Set(const char* name, float a, float b, float c) {
            const GLint at = (*this)[name];
            const float v[3] = {a, b, c};
            if (sent.Changed(at, v, sizeof v)) glUniform3f(at, a, b, c);
        }
        void Set(const char* name, float a, float b, float c, float d) {
            const GLint at = (*this)[name];
            const float v[4] = {a, b, c, d};
            if (sent.Changed(at, v, sizeof v)) glUniform4f(at, a, b, c, d);
        }
        void SetTexture(const char* name, int unit) {
            const GLint at = (*this)[name];
            if (sent.Changed(at, &unit, sizeof unit)) glUniform1i(at, unit);
        }
        // m must have its columns first, as GL_FALSE asks for no transposing; ColumnMajor supplies
        // that.
        void SetMatrix(const char* name, const std::array<float, 16>& m) {
            const GLint at = (*this)[name];
            if (sent.Changed(at, m.data(), sizeof(float) * m.size()))
                glUniformMatrix4fv(at, 1, GL_FALSE, m.data());
        }
    };
    struct Target {
        // A zero fbo means the target was not made. Render reads display.fbo that way to learn
        // whether the frame must be stretched.
        GLuint fbo = 0, texture = 0;
        int width = 0, height = 0;
    };

    const MeshLibrary& meshes;
    GlFlavor flavor = GlFlavor::Desktop;
    bool ready = false;
    RenderSettings settings;
    FrameStats stats;

    Program meshProgram, particleProgram, brightProgram, downProgram, upProgram, compositeProgram,
        smoothCompositeProgram, copyProgram;
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLuint particleVao = 0, particleCornerVbo = 0, particleVbo = 0;
    GLsizeiptr instanceCapacity = 0, particleCapacity = 0;

    int width = 0, height = 0;
    int pendingWidth = 0, pendingHeight = 0;  // asked for before Init
    int samples = 0;
    bool hdr = true;
    QualityTier tier = QualityTier::High;
    std::string glName;  // GL_RENDERER's answer
    TierSetup setup = SetupOf(tier);
    int sceneWidth = 0, sceneHeight = 0;  // the drawable's size times the tier's scale
    std::int64_t targetBytes = 0;
    bool canInvalidate = false;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    Target scene;
    GLuint sceneDepth = 0;
    std::array<Target, kMostBloomLevels> bloom;
    // The tone-mapped frame at the scene's size, when that is below the drawable's: tone mapping
    // a quarter of the pixels and stretching the result costs far less than tone mapping them all.
    Target display;
    // The framebuffer that receives the finished frame, 0 being the context's default one.
    GLuint target = 0;

    std::vector<GpuMesh> gpuMeshes;
    std::vector<Slot> slots;
    int slotInstances = 0;  // the instance buffer's length in instances, gaps included
    // By name, for each level of detail (1: the lighter versions), and by what was uploaded, so
    // a mesh without a lighter version goes to the GPU once for every tier.
    std::array<std::unordered_map<std::string, int>, 2> meshIndex;
    // Keyed by address, so a mesh must stay where it is. Changes made to it after its upload do
    // not reach the GPU before a Shutdown and a new Init.
    std::unordered_map<const Mesh*, int> uploaded;
    // Names already reported, so a missing mesh or material is logged once and not in every frame.
    std::unordered_set<std::string> reportedMeshes, reportedMaterials;
    std::unordered_map<std::string, int> materialIndex;
    // Pointers gathered by Prepare and read by Render, so the materials have to live until Render
    // is done.
    std::vector<const Material*> materialSlots;
    bool reportedNoCamera = false;

    // ---- What Prepare gathers for Render ----
    struct Item {
        // An index into `batches`. The world matrix's fourth row is 0, 0, 0, 1 and is not kept.
        std::uint32_t batch;
        float rows[kInstanceFloats];
    };
    struct Batch {
        int mesh;
        int material;
        int slot = 0;
        // Where the batch starts in the instance buffer, copied from its slot by PlaceInSlots;
        // `count` has grown to its final value by then.
        int first = 0;
        int count = 0;
    };
    std::vector<Item> items;
    std::vector<Batch> batches;
    std::unordered_map<std::uint64_t, std::uint32_t> batchOf;
    std::vector<float> instanceData;
    std::vector<float> particleData;
    std::vector<int> order;
    std::vector<float> materialRadius;  // the smallest of the material's meshes this frame
    std::vector<int> cursor;
    Mat4 viewProj;
    Vec3 cameraPos, cameraRight, cameraUp;
    Color clearColor{0, 0, 0, 1};
    // The first enabled Environment's values, or an Environment's defaults without one.
    struct Surroundings {
        explicit Surroundings(const Environment& e)
            : lightDirection(e.lightDirection),
              lightColor(e.lightColor),
              ambientSky(e.ambientSky),
              ambientGround(e.ambientGround),
              fogColor(e.fogColor),
              fogStart(e.fogStart),
              fogEnd(e.fogEnd) {}
        Vec3 lightDirection;
        Color lightColor, ambientSky, ambientGround, fogColor;
        float fogStart, fogEnd;
    };
    const Environment defaultEnvironment;
    Surroundings environment{defaultEnvironment};

    // ---- Set-up ----
    bool Build(Program& p, const char* vertex, const char* fragment, std::string& error) {
        p.id = BuildProgram(flavor, vertex, fragment, "scene", error);
        if (!p.id) return false;
        GLint count = 0;
        glGetProgramiv(p.id, GL_ACTIVE_UNIFORMS, &count);
        // Asks the linked program for its uniforms once and notes their locations, so no frame
        // needs a GL query for them. The buffer holds names of up to 127 characters.
        for (GLint k = 0; k < count; ++k) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.id, static_cast<GLuint>(k), sizeof name, nullptr, &size, &type,
                               name);
            p.uniforms[name] = glGetUniformLocation(p.id, name);
        }
        return true;
    }

    // Handles go back to zero, so a second call deletes nothing twice, and display.fbo stays zero
    // when the next set of targets has no use for it.
    void FreeTargets() {
        auto freeTarget = [](Target& t) {
            if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
            if (t.texture) glDeleteTextures(1, &t.texture);
            t = {};
        };
        freeTarget(scene);
        freeTarget(display);
        for (Target& t : bloom) freeTarget(t);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (msaaColor) glDeleteRenderbuffers(1, &msaaColor);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        sceneDepth = msaaFbo = msaaColor = msaaDepth = 0;
    }

    // Half has 16-bit floats with alpha, Packed fits three small floats into 32 bits without
    // alpha, and Bytes has 8 bits a channel and cannot go above 1.
    enum class Format { Half, Packed, Bytes };

    // Leaves the new framebuffer bound, which MakeTargets relies on. On failure the handles stay
    // in t, for FreeTargets to delete before the next attempt.
    bool MakeTarget(Target& t, int w, int h, Format format) {
        t.width = std::max(1, w);
        t.height = std::max(1, h);
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        // No mipmaps are made, and the GL's default minifying filter would want them. Linear
        // sampling also smooths the stretched display image, and clamping keeps one edge of the
        // picture from bleeding into the opposite one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        switch (format) {
            case Format::Half:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, t.width, t.height, 0, GL_RGBA,
                             GL_HALF_FLOAT, nullptr);
                break;
            case Format::Packed:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R11F_G11F_B10F, t.width, t.height, 0, GL_RGB,
                             GL_HALF_FLOAT, nullptr);
                break;
            case Format::Bytes:
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, nullptr);
                break;
        }
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Must match the formats in MakeTarget, because GLES resolves multisampled colour just between
    // buffers of the same format.
    static GLenum InternalFormat(Format format) {
        switch (format) {
            case Format::Half:
                return GL_RGBA16F;
            case Format::Packed:
                return GL_R11F_G11F_B10F;
            case Format::Bytes:
                break;
        }
        return GL_RGBA8;
    }

    bool MakeTargets(Format format) {
        FreeTargets();
        bool ok = MakeTarget(scene, sceneWidth, sceneHeight, format);
        // The scene's framebuffer is still bound from MakeTarget, so the depth buffer is attached
        // to it. Completeness is checked again because the attachment changes it.
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, scene.width, scene.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Each level halves the one before, down to 1 pixel at least: a 1920 by 1080 scene with a
        // divisor of 2 gives 960 by 540, then 480 by 270, then 240 by 135.
        int w = std::max(1, sceneWidth / setup.bloomDivisor);
        int h = std::max(1, sceneHeight / setup.bloomDivisor);
        for (int k = 0; k < bloomLevels(); ++k) {
            ok = ok && MakeTarget(bloom[static_cast<size_t>(k)], w, h, format);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        if (scaled()) ok = ok && MakeTarget(display, sceneWidth, sceneHeight, Format::Bytes);
        return ok;
    }

    // At least one level, since the bright pass and the compositing use bloom[0] whatever the tier
    // says.
    int bloomLevels() const { return std::clamp(setup.bloomLevels, 1, kMostBloomLevels); }
    bool scaled() const { return sceneWidth != width || sceneHeight != height; }

    void MakeMultisample(Format format) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // The smallest of the three wins: 8 in the settings, 4 for the tier and 16 from the GL
        // give 4. Below 2 there is no multisampling, and Render draws straight into the scene
        // target. This must follow MakeTargets, whose FreeTargets call removes the previous
        // buffers.
        samples = std::min({settings.msaaSamples, setup.msaaSamples, static_cast<int>(most)});
        if (samples < 2) {
            samples = 0;
            return;
        }
        glGenRenderbuffers(1, &msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, InternalFormat(format),
                                         sceneWidth, sceneHeight);
        glGenRenderbuffers(1, &msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, sceneWidth,
                                         sceneHeight);
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        // If the GL refuses, the buffers go and samples drops to 0, which sends Render down the
        // path without a resolve.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::Info("renderer: no multisampling for this target; edges stay hard");
            glDeleteFramebuffers(1, &msaaFbo);
            glDeleteRenderbuffers(1, &msaaColor);
            glDeleteRenderbuffers(1, &msaaDepth);
            msaaFbo = msaaColor = msaaDepth = 0;
            samples = 0;
        }
    }

    void Resize(int w, int h, bool remake = false) {
        // Targets need a ready renderer, so the size waits here for Init.
        if (!ready) {
            pendingWidth = w;
            pendingHeight = h;
            return;
        }
        // A size of zero keeps the old targets. `remake` is for SetQuality, where the size stays
        // but the tier's targets differ.
        if (w <= 0 || h <= 0 || (w == width && h == height && !remake)) return;
        width = w;
        height = h;
        const float scale = std::clamp(setup.renderScale, 0.25f, 1.0f);
        // lround rounds halves away from zero: 1001 at a scale of 0.5 gives 501.
        sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
        sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
        // The smallest float format that renders here; bytes when none does.
        Format format = Format::Bytes;
        // Tries the 4-byte format where the tier allows it, then the 8-byte one. Each MakeTargets
        // call first clears away what a failed one left.
        for (Format f : {Format::Packed, Format::Half}) {
            if (f == Format::Packed && !setup.packedFloat) continue;
            if (MakeTargets(f)) {
                format = f;
                break;
            }
        }
        hdr = format != Format::Bytes;
        if (!hdr) {
            log::Info("renderer: no float render target; glow is clipped at full brightness");
            MakeTargets(Format::Bytes);
        }
        MakeMultisample(format);
        // The helpers above may leave their own framebuffers bound, so the final target is bound
        // again.
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        CountTargetBytes(format);
    }

    void CountTargetBytes(Format format) {
        // An estimate that counts 24-bit depth as 4 bytes. A 1000 by 500 scene in the packed
        // format takes 4,000,000 bytes, and 4 samples add 16,000,000. The width is widened to 64
        // bits before multiplying, so large targets do not overflow.
        const std::int64_t colour = format == Format::Half ? 8 : 4, depth = 4;
        auto area = [](int w, int h) { return static_cast<std::int64_t>(w) * h; };
        targetBytes = area(scene.width, scene.height) * (colour + depth);
        if (samples) targetBytes += area(sceneWidth, sceneHeight) * samples * (colour + depth);
        for (int k = 0; k < bloomLevels(); ++k) {
            const Target& t = bloom[static_cast<size_t>(k)];
            targetBytes += area(t.width, t.height) * colour;
        }
        if (display.fbo) targetBytes += area(display.width, display.height) * 4;
    }

    // Lets a tiled GPU drop what the bound framebuffer holds instead of writing it back.
    void Invalidate(GLenum which, std::initializer_list<GLenum> attachments) {
        // What the attachments hold is undefined afterwards, so call this when they have been read
        // for the last time or are about to be drawn over entirely.
        if (!canInvalidate) return;
        glInvalidateFramebuffer(which, static_cast<GLsizei>(attachments.size()),
                                attachments.begin());
        ++stats.invalidations;
    }

    // ---- Look-ups ----
    int MeshIndex(const std::string& name) {
        // Gives an index into gpuMeshes that holds until Shutdown, or -1. A missing name is not
        // remembered, so a mesh added to the library later is found by a later frame's look-up.
        // The first use uploads the mesh, hence Prepare needs the GL context.
        auto& byName = meshIndex[setup.lighterMeshes ? 1 : 0];
        auto it = byName.find(name);
        if (it != byName.end()) return it->second;
        const Mesh* mesh = setup.lighterMeshes ? meshes.FindLighter(name) : meshes.Find(name);
        if (!mesh || mesh->indices.empty()) {
            if (reportedMeshes.insert(name).second)
                log::Error("renderer: no mesh \"", name, "\"; what shows it is not drawn");
            return -1;
        }
        if (auto done = uploaded.find(mesh); done != uploaded.end()) {
            byName.emplace(name, done->second);
            return done->second;
        }
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        // Bound first because the vertex array records the attribute pointers and the index
        // buffer. Unbinding it below keeps later index buffer bindings out of it.
        glBindVertexArray(g.vao);
        glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)),
                     mesh->vertices.data(), GL_STATIC_DRAW);
        PointVertexAttributes();
        glGenBuffers(1, &g.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                     mesh->indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(mesh->indices.size());
        g.triangles = mesh->triangleCount();
        g.boundsCentre = mesh->boundsCentre;
        g.boundsRadius = mesh->boundsRadius;
        gpuMeshes.push_back(g);
        ++stats.meshUploads;
        int index = static_cast<int>(gpuMeshes.size() - 1);
        byName.emplace(name, index);
        uploaded.emplace(mesh, index);
        return index;
    }

    // Materials are looked up afresh every frame: the library belongs to the engine, which may
    // change between frames (a test's next engine can even sit at the same address).
    int MaterialIndex(const std::string& name, const MaterialLibrary& library) {
        // Indices follow the order of first use in the frame and mean nothing in the next one.
        auto it = materialIndex.find(name);
        if (it != materialIndex.end()) return it->second;
        const Material* m = library.Find(name);
        if (!m) {
            if (reportedMaterials.insert(name).second)
                log::Error("renderer: no material \"", name, "\"; what uses it is not drawn");
            return -1;
        }
        materialSlots.push_back(m);
        int index = static_cast<int>(materialSlots.size() - 1);
        materialIndex.emplace(name, index);
        return index;
    }

    // ---- A frame ----
    void Prepare(Engine& engine) {
        // Render adds to these counts, so each Render needs a Prepare of its own for them to
        // describe one frame.
        stats = {};
        materialIndex.clear();
        materialSlots.clear();
        items.clear();
        batches.clear();
        batchOf.clear();
        particleData.clear();
        Scene& sc = engine.scene();
        // Comes before the search for a camera, so particles move on even while nothing is drawn.
        StepParticles(sc, engine.time().time);

        const Camera* camera = nullptr;
        for (Camera* c : sc.EachOfType<Camera>())
            if (c->enabled && !c->gameObject().isTemplate()) {
                camera = c;
                break;
            }
        stats.hasCamera = camera != nullptr;
        if (!camera) {
            if (!reportedNoCamera) log::Error("renderer: the scene has no enabled camera");
            reportedNoCamera = true;
            clearColor = {0, 0, 0, 1};
            return;
        }
        reportedNoCamera = false;
        // Back to the defaults first, or a removed Environment would go on lighting the scene.
        environment = Surroundings(defaultEnvironment);
        for (Environment* e : sc.EachOfType<Environment>())
            if (e->enabled && !e->gameObject().isTemplate()) {
                environment = Surroundings(*e);
                break;
            }

        const Transform& ct = camera->transform();
        const Quat cameraRot = ct.rotation();
        cameraPos = ct.position();
        cameraRight = cameraRot * Vec3::Right();
        cameraUp = cameraRot * Vec3::Up();
        clearColor = camera->clearColor;
        const float aspect =
            height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        viewProj = Projection(camera->fieldOfView, aspect, camera->nearClip, camera->farClip) *
                   ViewMatrix(cameraPos, cameraRot);
        const auto planes = FrustumPlanes(viewProj);

        const MaterialLibrary& library = engine.materials();
        for (MeshRenderer* r : sc.EachOfType<MeshRenderer>()) {
            if (!r->enabled) continue;
            const GameObject& o = r->gameObject();
            if (o.isTemplate()) continue;
            const int mesh = MeshIndex(r->mesh);
            const int material = MaterialIndex(r->material, library);
            if (mesh < 0 || material < 0) continue;
            const GpuMesh& g = gpuMeshes[static_cast<size_t>(mesh)];

            const Transform& t = o.transform();
            const Vec3 p = t.position();
            const Vec3 s = t.lossyScale();
            float rot[3][3];
            RotationRows(t.rotation(), rot);
            Item item;
            // Rotation times scale: the scale multiplies the columns, so it acts along the
            // object's own axes before the turn. The position fills the fourth column. With no
            // turn, a scale of 2 and an x position of 5, a vertex at x = 1 lands at 7.
            for (int row = 0; row < 3; ++row) {
                item.rows[row * 4 + 0] = rot[row][0] * s.x;
                item.rows[row * 4 + 1] = rot[row][1] * s.y;
                item.rows[row * 4 + 2] = rot[row][2] * s.z;
            }
            item.rows[3] = p.x;
            item.rows[7] = p.y;
            item.rows[11] = p.z;

            const Vec3 c = g.boundsCentre;
            const Vec3 centre{
                item.rows[0] * c.x + item.rows[1] * c.y + item.rows[2] * c.z + item.rows[3],
                item.rows[4] * c.x + item.rows[5] * c.y + item.rows[6] * c.z + item.rows[7],
                item.rows[8] * c.x + item.rows[9] * c.y + item.rows[10] * c.z + item.rows[11]};
            // The largest scale, without its sign, keeps the bounding sphere big enough: a scale
            // of (1, -3, 2) triples the radius.
            const float radius =
                g.boundsRadius * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            bool outside = false;
            // Lying wholly behind one plane is enough to be left out. An object near a corner of
            // the view can pass the six tests unseen, which costs its drawing and nothing more.
            for (const Plane& pl : planes)
                if (Dot(pl.n, centre) + pl.d < -radius) {
                    outside = true;
                    break;
                }
            if (outside) {
                ++stats.culled;
                continue;
            }

            // Mesh 3 with material 5 gives 0x300000005. Neither index is negative here, so the two
            // halves cannot mix.
            const std::uint64_t key =
                (static_cast<std::uint64_t>(mesh) << 32) | static_cast<std::uint32_t>(material);
            auto [it, fresh] = batchOf.try_emplace(key, static_cast<std::uint32_t>(batches.size()));
            if (fresh) batches.push_back({mesh, material});
            item.batch = it->second;
            ++batches[it->second].count;
            items.push_back(item);
        }

        // Instances of a batch side by side; batches of one material together, so the material's
        // values are sent once a frame; materials with small things first, and in each material
        // small things first, so the depth test spares most of the big ones (the sky last).
        materialRadius.assign(materialSlots.size(), 0);
        for (const Batch& b : batches) {
            float& r = materialRadius[static_cast<size_t>(b.material)];
            const float mine = gpuMeshes[static_cast<size_t>(b.mesh)].boundsRadius;
            r = r > 0 ? std::min(r, mine) : mine;
        }
        order.resize(batches.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
        // Suppose one material is on meshes of radius 1 and 50 and another on a mesh of radius 5:
        // the first material ranks by its 1, so the radii go 1, 50, 5. The closing comparisons by
        // index settle ties, which std::sort would leave in no set order.
        std::sort(order.begin(), order.end(), [this](int a, int b) {
            const Batch& x = batches[static_cast<size_t>(a)];
            const Batch& y = batches[static_cast<size_t>(b)];
            if (x.material != y.material) {
                float mx = materialRadius[static_cast<size_t>(x.material)];
                float my = materialRadius[static_cast<size_t>(y.material)];
                if (mx != my) return mx < my;
                return x.material < y.material;
            }
            float rx = gpuMeshes[static_cast<size_t>(x.mesh)].boundsRadius;
            float ry = gpuMeshes[static_cast<size_t>(y.mesh)].boundsRadius;
            if (rx != ry) return rx < ry;
            return a < b;
        });
        // Gives each batch its place and settles slotInstances, so it must run before the instance
        // data is sized and filled.
        PlaceInSlots();
        instanceData.resize(static_cast<size_t>(slotInstances) * kInstanceFloats);
        cursor.resize(batches.size());
        // A running write position for each batch. If a batch starts at instance 16, its third
        // item goes to instance 18, which begins at float 216. Places no item fills keep old
        // values, but no draw reaches them.
        for (size_t k = 0; k < batches.size(); ++k) cursor[k] = batches[k].first;
        for (const Item& item : items) {
            int slot = cursor[item.batch]++;
            std::copy(std::begin(item.rows), std::end(item.rows),
                      instanceData.begin() + static_cast<std::ptrdiff_t>(slot) * kInstanceFloats);
        }
        stats.instances = static_cast<int>(items.size());

        for (ParticleSystem* ps : sc.EachOfType<ParticleSystem>()) {
            if (ps->particles.empty() || ps->gameObject().isTemplate()) continue;
            const Transform& t = ps->transform();
            // Particles in local space follow the system's position and rotation, though not its
            // scale; the others are in world space already.
            const Vec3 origin = ps->localSpace ? t.position() : Vec3{};
            const Quat rot = ps->localSpace ? t.rotation() : Quat{};
            for (const Particle& p : ps->particles) {
                const Color c = ParticleColorNow(*ps, p);
                // Fully faded particles are left out, so stats.particles counts the ones sent to
                // the GPU.
                if (c.a <= 0) continue;
                const Vec3 at = origin + rot * p.position;
                const Vec3 stretch = rot * p.velocity * ps->stretch;
                const float size = ParticleSizeNow(*ps, p);
                particleData.insert(particleData.end(), {at.x, at.y, at.z, size, c.r, c.g, c.b, c.a,
                                                         stretch.x, stretch.y, stretch.z, 0});
            }
        }
        stats.particles = static_cast<int>(particleData.size() / kParticleFloats);

        // Vertex arrays refer to a buffer by its name, so the new store made here needs no new
        // pointers, and PlaceInSlots can set them before the data arrives.
        Upload(instanceVbo, instanceCapacity, instanceData);
        Upload(particleVbo, particleCapacity, particleData);
    }

    // Each batch in its pair's slot; when a slot is new or too small for this frame, every slot
    // is laid out afresh with room to grow and its vertex array pointed again.
    void PlaceInSlots() {
        bool relayout = false;
        for (Batch& b : batches) {
            GpuMesh& g = gpuMeshes[static_cast<size_t>(b.mesh)];
            const std::string& name = materialSlots[static_cast<size_t>(b.material)]->name();
            // A pair seen for the first time gets a slot of capacity 0. The test below is bound to
            // find that too small, so the slot's vertex array is made in this same call.
            auto [it, fresh] = g.slotOf.try_emplace(name, static_cast<int>(slots.size()));
            if (fresh) {
                Slot slot;
                slot.mesh = b.mesh;
                slots.push_back(slot);
            }
            b.slot = it->second;
            Slot& slot = slots[static_cast<size_t>(b.slot)];
            if (b.count > slot.capacity) {
                // Grows to half above the need or to double, at least 8: 10 instances in a slot of
                // 8 give max(15, 16, 8) = 16. The spare room keeps a slowly rising count from
                // forcing a new layout in each frame.
                slot.capacity = std::max({b.count + b.count / 2, slot.capacity * 2, 8});
                relayout = true;
            }
        }
        if (relayout) {
            // Slots lie end to end: capacities 8, 16 and 8 start at 0, 8 and 24 and make 32
            // together. Growing one shifts those after it, so the vertex arrays of slots not used
            // in this frame are pointed again too.
            int first = 0;
            for (Slot& slot : slots) {
                slot.first = first;
                first += slot.capacity;
            }
            slotInstances = first;
            for (Slot& slot : slots) PointSlot(slot);
        }
        for (Batch& b : batches) b.first = slots[static_cast<size_t>(b.slot)].first;
    }

    void PointSlot(Slot& slot) {
        const GpuMesh& g = gpuMeshes[static_cast<size_t>(slot.mesh)];
        // A slot keeps its mesh, so the mesh's attributes and index buffer are set once; later
        // calls move just the instance pointers.
        if (!slot.vao) {
            glGenVertexArrays(1, &slot.vao);
            glBindVertexArray(slot.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            PointVertexAttributes();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        } else {
            glBindVertexArray(slot.vao);
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint row = 0; row < 3; ++row) {
            // In bytes: with first = 8, row 1 starts at (96 + 4) * 4 = 400. The offset is built
            // into the vertex array because instanced draws in GL 3.3 and GLES 3.0 have no
            // parameter for a first instance.
            const auto offset =
                static_cast<std::size_t>(slot.first * kInstanceFloats + static_cast<int>(row) * 4) *
                sizeof(float);
            glVertexAttribPointer(3 + row, 4, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                                  reinterpret_cast<const void*>(offset));
        }
        glBindVertexArray(0);
    }

    static void Upload(GLuint buffer, GLsizeiptr& capacity, const std::vector<float>& data) {
        if (data.empty()) return;
        const auto bytes = static_cast<GLsizeiptr>(data.size() * sizeof(float));
        // Doubles at least: a need of 1200 bytes with a capacity of 1000 makes it 2000.
        if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // A fresh store every frame, so the driver never waits for last frame's draws to finish.
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    }

    void Fullscreen() {
        // One triangle covers the whole target. emptyVao has no attributes, so the vertex shader
        // makes the corners itself, but a core context still wants a vertex array bound.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.triangles;
    }

    void Render() {
        if (width <= 0 || height <= 0) return;
        // Prepare stopped early without a camera and left no batches, so the frame is plain black.
        if (!stats.hasCamera) {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, width, height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }
        // Programs are switched only where the next pass needs another; the first is always set,
        // since the interface renderer uses its own between frames.
        GLuint inUse = 0;
        auto use = [&inUse](const Program& p) {
            if (p.id == inUse) return;
            glUseProgram(p.id);
            inUse = p.id;
        };
        // With multisampling the scene is drawn aside and resolved into scene.fbo further down.
        glBindFramebuffer(GL_FRAMEBUFFER, samples ? msaaFbo : scene.fbo);
        glViewport(0, 0, sceneWidth, sceneHeight);
        glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
        // glClear obeys the depth mask, so depth writes have to be on before the clear.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // see Projection
        glDisable(GL_BLEND);

        const auto vp = viewProj.ColumnMajor();
        // The light direction is turned round and brought to length 1, so it points from a surface
        // towards the light.
        const Vec3 toLight = -Normalized(environment.lightDirection);
        Program& mp = meshProgram;
        use(mp);
        mp.SetMatrix("uViewProj", vp);
        mp.Set("uCameraPos", cameraPos.x, cameraPos.y, cameraPos.z);
        mp.Set("uToLight", toLight.x, toLight.y, toLight.z);
        const Color& lc = environment.lightColor;
        mp.Set("uLightColor", lc.r, lc.g, lc.b);
        const Color& as = environment.ambientSky;
        mp.Set("uAmbientSky", as.r, as.g, as.b);
        const Color& ag = environment.ambientGround;
        mp.Set("uAmbientGround", ag.r, ag.g, ag.b);
        const Color& fc = environment.fogColor;
        mp.Set("uFogColor", fc.r, fc.g, fc.b);
        mp.Set("uFogRange", environment.fogStart, environment.fogEnd);

        // Shading decals ("_Shade" 1) darken what is already drawn by their colour, so they go
        // after everything solid, over it, without hiding anything behind them.
        for (bool shades : {false, true}) {
            // The blend factors give what is there times one minus the source: a source of 0.3
            // over 0.5 leaves 0.35. LEQUAL lets a decal at exactly the depth of the surface
            // beneath it pass the test.
            if (shades) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
                glDepthMask(GL_FALSE);
                glDepthFunc(GL_LEQUAL);
            }
            for (int k : order) {
                const Batch& b = batches[static_cast<size_t>(k)];
                const Material& m = *materialSlots[static_cast<size_t>(b.material)];
                if ((m.GetFloat("_Shade", 0) > 0.5f) != shades) continue;
                const GpuMesh& g = gpuMeshes[static_cast<size_t>(b.mesh)];
                const Color base = m.HasColor("_BaseColor") ? m.GetColor("_BaseColor") : Color{};
                const Color glow =
                    m.HasColor("_EmissionColor") ? m.GetColor("_EmissionColor") : Color{0, 0, 0, 1};
                // Batches of one material follow one another, so after the first the cache finds
                // these values unchanged and sends nothing.
                mp.Set("uBase", base.r, base.g, base.b, base.a);
                mp.Set("uEmission", glow.r, glow.g, glow.b);
                mp.Set("uUnlit", m.GetFloat("_Unlit", 0));
                mp.Set("uFog", m.GetFloat("_Fog", 1));
                // This one vertex array brings the mesh's vertices, its indices and the start of
                // the batch's instances.
                glBindVertexArray(slots[static_cast<size_t>(b.slot)].vao);
                glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr,
                                        b.count);
                ++stats.drawCalls;
                ++stats.batches;
                stats.triangles += static_cast<std::int64_t>(g.triangles) * b.count;
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);

        // Added light does not depend on order, so the particles go unsorted. They are tested
        // against depth, so solids hide them, but they write none and do not hide one another.
        // Culling is off so that a quad shows whichever way its corners run.
        if (stats.particles > 0) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            Program& pp = particleProgram;
            use(pp);
            pp.SetMatrix("uViewProj", vp);
            pp.Set("uCameraPos", cameraPos.x, cameraPos.y, cameraPos.z);
            pp.Set("uCameraRight", cameraRight.x, cameraRight.y, cameraRight.z);
            pp.Set("uCameraUp", cameraUp.x, cameraUp.y, cameraUp.z);
            pp.Set("uFogRange", environment.fogStart, environment.fogEnd);
            glBindVertexArray(particleVao);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, stats.particles);
            ++stats.drawCalls;
            stats.triangles += 2 * stats.particles;
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }

        // The later passes read an ordinary texture, so the samples are resolved into the scene's.
        // A multisample resolve needs equal rectangles on both sides. Neither multisampled buffer
        // is read again in this frame, so both may be dropped.
        if (samples) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
            glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            Invalidate(GL_READ_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT});
        } else {
            Invalidate(GL_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT});
        }

        // The passes that follow work on whole images, so neither depth nor facing may reject
        // their triangle.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao);
        glActiveTexture(GL_TEXTURE0);

        // Passes that cover their whole target need nothing of what it held.
        auto pass = [&](Program& p, const Target& dst, const Target& src, bool covers) {
            glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
            // Placed after the binding, since it acts on the bound framebuffer, and before the
            // draw that replaces the content.
            if (covers) Invalidate(GL_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0});
            glViewport(0, 0, dst.width, dst.height);
            use(p);
            glBindTexture(GL_TEXTURE_2D, src.texture);
            p.SetTexture("uSource", 0);
            // Measured on the source, not the destination: reading a level 480 pixels wide gives 1
            // / 480.
            p.Set("uTexel", 1.0f / static_cast<float>(src.width),
                  1.0f / static_cast<float>(src.height));
        };
        const int levels = bloomLevels();
        pass(brightProgram, bloom[0], scene, true);
        // Without float targets no value exceeds 1, so a fixed threshold of 0.7 replaces the
        // setting.
        brightProgram.Set("uThreshold", hdr ? settings.bloomThreshold : 0.7f);
        brightProgram.Set("uKnee", settings.bloomKnee);
        Fullscreen();
        // Each level is drawn from the one before it, so they have to go from large to small.
        for (int k = 1; k < levels; ++k) {
            pass(downProgram, bloom[static_cast<size_t>(k)], bloom[static_cast<size_t>(k - 1)],
                 true);
            Fullscreen();
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        // Walks back up, adding each smaller level to the next larger: with 4 levels, 3 into 2, 2
        // into 1 and 1 into 0. `covers` is false because the level's own content must survive.
        // bloom[0] ends up with the sum; with a single level it holds the bright pass alone.
        for (int k = levels - 2; k >= 0; --k) {
            pass(upProgram, bloom[static_cast<size_t>(k)], bloom[static_cast<size_t>(k + 1)],
                 false);
            upProgram.Set("uScatter", settings.bloomScatter);
            Fullscreen();
        }
        glDisable(GL_BLEND);

        if (display.fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, display.fbo);
            Invalidate(GL_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0});
            glViewport(0, 0, display.width, display.height);
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, width, height);
        }
        Program& cp = setup.smoothEdges ? smoothCompositeProgram : compositeProgram;
        use(cp);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, scene.texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, bloom[0].texture);
        cp.SetTexture("uScene", 0);
        cp.SetTexture("uBloom", 1);
        cp.Set("uBloomStrength", settings.bloomStrength);
        cp.Set("uExposure", settings.exposure);
        cp.Set("uVignette", settings.vignette);
        cp.Set("uSceneTexel", 1.0f / static_cast<float>(scene.width),
               1.0f / static_cast<float>(scene.height));
        Fullscreen();
        glActiveTexture(GL_TEXTURE0);
        // Stretches the smaller image over the drawable, smoothed by the linear filter set in
        // MakeTarget.
        if (display.fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, width, height);
            use(copyProgram);
            glBindTexture(GL_TEXTURE_2D, display.texture);
            copyProgram.SetTexture("uSource", 0);
            Fullscreen();
        }
        glBindVertexArray(0);
    }
};

// Makes no GL call, so the object can exist before there is a context.
GlRenderer::GlRenderer(const MeshLibrary& meshes) : impl_(std::make_unique<Impl>(meshes)) {}

// Deletes no GL objects: that is left to Shutdown, to be called while the context is still
// current.
GlRenderer::~GlRenderer() = default;

// Once ready, a further call does nothing and returns true. On failure `error` says why and the
// renderer stays unready, so Prepare and Render do nothing.
bool GlRenderer::Init(GlFlavor flavor, std::string& error) {
    Impl& r = *impl_;
    if (r.ready) return true;
    r.flavor = flavor;
    if (const GLubyte* name = glGetString(GL_RENDERER))
        r.glName = reinterpret_cast<const char*>(name);
#if defined(__EMSCRIPTEN__)
    // The quality tier's first guess needs the GPU (a phone's, a software one), not the browser.
    if (char* gpu = rw_unmasked_gl_renderer()) {
        r.glName = gpu;
        std::free(gpu);
    }
#endif
    // The chain stops at the first failure and keeps its message. The define goes in front of the
    // shared source but behind the version lines that BuildProgram adds, and its temporary string
    // lives until the whole expression ends.
    const bool built =
        r.Build(r.meshProgram, shaders::kMeshVertex, shaders::kMeshFragment, error) &&
        r.Build(r.particleProgram, shaders::kParticleVertex, shaders::kParticleFragment, error) &&
        r.Build(r.brightProgram, shaders::kFullscreenVertex, shaders::kBrightFragment, error) &&
        r.Build(r.downProgram, shaders::kFullscreenVertex, shaders::kDownFragment, error) &&
        r.Build(r.upProgram, shaders::kFullscreenVertex, shaders::kUpFragment, error) &&
        r.Build(r.compositeProgram, shaders::kFullscreenVertex, shaders::kCompositeFragment,
                error) &&
        r.Build(r.smoothCompositeProgram, shaders::kFullscreenVertex,
                (std::string("#define SMOOTH_EDGES\n") + shaders::kCompositeFragment).c_str(),
                error) &&
        r.Build(r.copyProgram, shaders::kFullscreenVertex, shaders::kCopyFragment, error);
    if (!built) {
        r.ready = true;  // so Shutdown frees what was made
        Shutdown();
        return false;
    }
    // GLES 3.0 and WebGL2 have it; desktop GL from 4.3 or with the extension.
#if defined(__EMSCRIPTEN__)
    r.canInvalidate = true;
#else
    r.canInvalidate = !epoxy_is_desktop_gl() || epoxy_gl_version() >= 43 ||
                      epoxy_has_gl_extension("GL_ARB_invalidate_subdata");
#endif
    glGenVertexArrays(1, &r.emptyVao);
    glGenBuffers(1, &r.instanceVbo);

    glGenVertexArrays(1, &r.particleVao);
    // Attribute 0 steps through the corners of a quad; 1 to 3 step once for each particle.
    glBindVertexArray(r.particleVao);
    glGenBuffers(1, &r.particleCornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.particleCornerVbo);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &r.particleVbo);
    glBindBuffer(GL_ARRAY_BUFFER, r.particleVbo);
    const GLsizei stride = kParticleFloats * sizeof(float);
    // Position with size, then colour, then stretch, at byte offsets 0, 16 and 32 of a 48-byte
    // particle. The spare float has no attribute.
    const GLint sizes[3] = {4, 4, 3};
    std::size_t offset = 0;
    for (GLuint k = 0; k < 3; ++k) {
        glEnableVertexAttribArray(1 + k);
        glVertexAttribPointer(1 + k, sizes[k], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(1 + k, 1);
        offset += static_cast<std::size_t>(sizes[k]) * sizeof(float);
    }
    // The buffer needs a store before the first frame binds it.
    glBufferData(GL_ARRAY_BUFFER, stride, nullptr, GL_STREAM_DRAW);
    r.particleCapacity = stride;
    glBindVertexArray(0);
    r.ready = true;
    // Has to come after `ready` is set, or Resize would just store the size again. If none was
    // asked for, it gets 0 by 0 and makes no targets.
    r.Resize(r.pendingWidth, r.pendingHeight);
    return true;
}

// Deletes the GL objects and returns the GPU caches to their starting state, so that Init may
// follow. Settings, tier and target framebuffer are kept.
void GlRenderer::Shutdown() {
    Impl& r = *impl_;
    if (!r.ready) return;
    r.FreeTargets();
    // Resetting the whole struct drops the uniform cache too. A rebuilt program starts without the
    // old values and must not be taken to hold them.
    for (Impl::Program* p :
         {&r.meshProgram, &r.particleProgram, &r.brightProgram, &r.downProgram, &r.upProgram,
          &r.compositeProgram, &r.smoothCompositeProgram, &r.copyProgram}) {
        if (p->id) glDeleteProgram(p->id);
        *p = {};
    }
    for (const Impl::GpuMesh& g : r.gpuMeshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    r.gpuMeshes.clear();
    for (const Impl::Slot& slot : r.slots)
        if (slot.vao) glDeleteVertexArrays(1, &slot.vao);
    r.slots.clear();
    r.slotInstances = 0;
    // These maps hold indices into gpuMeshes, so they must be emptied along with it.
    for (auto& byName : r.meshIndex) byName.clear();
    r.uploaded.clear();
    for (GLuint* vao : {&r.emptyVao, &r.particleVao})
        if (*vao) glDeleteVertexArrays(1, vao);
    for (GLuint* buffer : {&r.instanceVbo, &r.particleVbo, &r.particleCornerVbo})
        if (*buffer) glDeleteBuffers(1, buffer);
    r.emptyVao = r.particleVao = r.instanceVbo = r.particleVbo = r.particleCornerVbo = 0;
    r.instanceCapacity = r.particleCapacity = 0;
    // With the sizes at zero, the next Resize builds targets even when asked for the same size as
    // before.
    r.width = r.height = r.sceneWidth = r.sceneHeight = 0;
    r.targetBytes = 0;
    r.ready = false;
}

bool GlRenderer::ready() const {
    return impl_->ready;
}

const std::string& GlRenderer::glName() const {
    return impl_->glName;
}

void GlRenderer::Resize(int width, int height) {
    impl_->Resize(width, height);
}

// Existing targets are rebuilt at once for the same drawable size; without them the new setup
// waits for the first Resize. Meshes change their level of detail at the next Prepare.
void GlRenderer::SetQuality(QualityTier tier) {
    Impl& r = *impl_;
    if (tier == r.tier) return;
    r.tier = tier;
    r.setup = SetupOf(tier);
    if (r.ready && r.width > 0 && r.height > 0) r.Resize(r.width, r.height, true);
}

QualityTier GlRenderer::quality() const {
    return impl_->tier;
}

// Nothing is bound here; the next Render or ReadPixels picks it up. Its size is taken to be the
// one given to Resize.
void GlRenderer::SetTargetFramebuffer(unsigned framebuffer) {
    impl_->target = framebuffer;
}

void GlRenderer::Draw(Engine& engine) {
    Prepare(engine);
    Render();
}

void GlRenderer::Prepare(Engine& engine) {
    if (impl_->ready) impl_->Prepare(engine);
}

void GlRenderer::Render() {
    if (impl_->ready) impl_->Render();
}

PixelImage GlRenderer::ReadPixels() const {
    const Impl& r = *impl_;
    PixelImage image;
    if (!r.ready || r.width <= 0 || r.height <= 0) return image;
    image.width = r.width;
    image.height = r.height;
    image.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.target);
    // The default framebuffer is read from its back buffer, so call this after Render and before
    // the swap, which leaves that buffer's content undefined.
    if (r.target == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> rows(image.rgba.size());
    glReadPixels(0, 0, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // The GL counts rows from the bottom.
    const size_t stride = static_cast<size_t>(r.width) * 4;
    // Turns the picture over: in an image 4 high, GL row 0 goes to row 3.
    for (int y = 0; y < r.height; ++y)
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                    image.rgba.begin() + static_cast<std::ptrdiff_t>((r.height - 1 - y) * stride));
    return image;
}

// Both halves of a frame fill this and the next Prepare resets it, so copy what has to be kept.
const FrameStats& GlRenderer::stats() const {
    return impl_->stats;
}

// Changes to exposure, vignette and bloom show in the next Render; msaaSamples is read when the
// targets are next rebuilt.
RenderSettings& GlRenderer::settings() {
    return impl_->settings;
}

// Tells something once targets exist; before the first working Resize it is true by default.
bool GlRenderer::hdr() const {
    return impl_->hdr;
}

int GlRenderer::samples() const {
    return impl_->samples;
}

int GlRenderer::width() const {
    return impl_->width;
}

int GlRenderer::height() const {
    return impl_->height;
}

std::int64_t GlRenderer::targetBytes() const {
    return impl_->targetBytes;
}

int GlRenderer::sceneWidth() const {
    return impl_->sceneWidth;
}

int GlRenderer::sceneHeight() const {
    return impl_->sceneHeight;
}

}  // namespace rw
