// The interface's renderer: draws a DrawList over whatever the bound framebuffer already holds
// (the app calls it after GlRenderer::Render, into the same target, before ReadPixels or the swap).
// Shapes are signed distance fields in one shader; text comes from a glyph atlas rasterised at the
// exact pixel size drawn. Shapes and glyphs share one instance stream, so a screen takes one draw
// per run of commands with the same clip rectangle.
//
// GL state: it asks the GL for nothing while drawing (in a browser each question is a round trip
// that stalls the frame), so it sets what it draws with and hands back a known state rather than
// the one it found: the viewport covering the interface, scissor test, blending, depth test and
// face culling off, blend equation add, texture unit 0 active; its program, vertex array, array
// buffer and atlas texture stay bound and the unpack alignment may be 1. It expects the scissor
// test off, as it leaves it, and the depth and colour write masks all on. GlRenderer sets all it
// needs of the rest itself.
#pragma once

#include <memory>
#include <string>

#include "platform/render/gl/GlRenderer.h"
#include "platform/ui/DrawList.h"

namespace rw {

struct UiStats {
    int drawCalls = 0;
    int quads = 0;         // shapes, glyphs, glyph halos and carets drawn
    int atlasUploads = 0;  // texture uploads of the glyph atlas this frame
    int atlasSize = 0;     // the atlas's side in texels
    int atlasResets = 0;   // times the atlas ran full and was emptied, since construction
};

class UiRenderer {
public:
    // The glyph atlas starts small and grows up to maxAtlasSize texels a side (or what the GL
    // allows, if less); when that is full it is emptied and refilled with what is on screen.
    explicit UiRenderer(int maxAtlasSize = 2048);
    // Does not touch the GL: call Shutdown while the context is still current.
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // After the context is made current. False, with the reason, when the GL cannot run it.
    bool Init(GlFlavor flavor, std::string& error);
    void Shutdown();
    bool ready() const;

    // Prepare, then Render.
    void Draw(const DrawList& list);
    // The CPU side, without a GL call: lays the text out, fills the glyph atlas's pixels and
    // builds the instance stream and its batches. Needs no context.
    void Prepare(const DrawList& list);
    // The GL side: uploads what Prepare changed and draws it into the bound framebuffer.
    void Render();
    // Fills the bound framebuffer with a colour, for a frame drawn before any 3D renderer (the
    // first one, which waits for nothing but this renderer's own program).
    void Clear(const Color& color);

    const UiStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rw
