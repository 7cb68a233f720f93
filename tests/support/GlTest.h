// What the tests that draw on a real GL share (Mesa under SDL's offscreen driver, no display
// needed): a hidden window with a context, and pictures compared with a tolerance, against each
// other or against a golden image under tests/golden.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/ImageFile.h"

namespace rw::gl_test {

// A hidden window with a GL context of the asked flavour, or the reason there is none. A renderer
// that draws into the window's back buffer needs the window at least as large as its frame.
class GlContext {
public:
    static std::unique_ptr<GlContext> Open(GlFlavor flavor, int width, int height,
                                           std::string& why) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("no SDL video: ") + SDL_GetError();
            return nullptr;
        }
        // Loaded once and kept: each window would otherwise load the GL driver and unload it
        // again when it closes, and memory the driver still holds at that moment would read as
        // our leak.
        static const bool driverKept = SDL_GL_LoadLibrary(nullptr) == 0;
        if (!driverKept) {
            why = std::string("no GL library: ") + SDL_GetError();
            return nullptr;
        }
        auto c = std::unique_ptr<GlContext>(new GlContext);
        const bool es = flavor == GlFlavor::Es;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        c->window_ =
            SDL_CreateWindow("gl test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (c->window_) c->context_ = SDL_GL_CreateContext(c->window_);
        if (!c->context_) {
            why = std::string("no GL context: ") + SDL_GetError();
            return nullptr;
        }
        return c;
    }
    // SDL's video stays up for the rest of the process, and the driver with it.
    ~GlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// How far a picture may stray from the one it should be: drivers round and blend differently.
struct Tolerance {
    double meanAbsolute;  // per channel, 0-255
    double badFraction;   // of the pixels
};

struct Difference {
    double meanAbsolute = 0;  // per channel, 0-255
    double badFraction = 0;   // pixels with a channel off by more than the tolerance
};

// Two pictures of the same size; `picture`, when given, becomes a map of where they differ.
inline Difference Compare(const PixelImage& a, const PixelImage& b, PixelImage* picture = nullptr) {
    constexpr int kPixelTolerance = 24;
    Difference d;
    const std::size_t pixels = a.rgba.size() / 4;
    if (picture) *picture = a;
    double total = 0;
    std::size_t bad = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c]));
            total += delta;
            worst = std::max(worst, delta);
        }
        bad += worst > kPixelTolerance;
        if (picture) {
            const auto v = static_cast<std::uint8_t>(std::min(255, worst * 4));
            picture->rgba[p * 4 + 0] = v;
            picture->rgba[p * 4 + 1] = v;
            picture->rgba[p * 4 + 2] = v;
            picture->rgba[p * 4 + 3] = 255;
        }
    }
    d.meanAbsolute = total / (3.0 * static_cast<double>(pixels));
    d.badFraction = static_cast<double>(bad) / static_cast<double>(pixels);
    return d;
}

// A failure leaves this run's picture and the map of the difference in the test's temporary
// folder, named after `what`.
inline void ExpectSame(const PixelImage& actual, const PixelImage& expected,
                       const std::string& what, Tolerance limit) {
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    PixelImage picture;
    const Difference d = Compare(actual, expected, &picture);
    if (d.meanAbsolute < limit.meanAbsolute && d.badFraction < limit.badFraction) return;
    const std::string out = testing::TempDir() + what;
    WritePng(out + "_actual.png", actual);
    WritePng(out + "_difference.png", picture);
    ADD_FAILURE() << what << ": mean difference " << d.meanAbsolute << " (limit "
                  << limit.meanAbsolute << "), pixels off " << d.badFraction * 100 << "% (limit "
                  << limit.badFraction * 100 << "%). This run: " << out
                  << "_actual.png, difference: " << out << "_difference.png";
}

// tests/golden/<name>.png. A missing one is written from this run and the test skipped, so a new
// picture is looked at before it is checked in.
inline void ExpectMatchesGolden(const PixelImage& actual, const std::string& name,
                                Tolerance limit) {
    ASSERT_FALSE(actual.empty());
    const std::filesystem::path golden =
        std::filesystem::path(ROLLWAY_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
    if (!std::filesystem::exists(golden)) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(WritePng(golden.string(), actual));
        GTEST_SKIP() << "no golden image " << golden
                     << " yet: wrote this run's image there. Look at it, and check it in if it "
                        "is right.";
    }
    PixelImage expected;
    ASSERT_TRUE(ReadPng(golden.string(), expected)) << golden;
    SCOPED_TRACE("against " + golden.string());
    ExpectSame(actual, expected, name, limit);
}

}  // namespace rw::gl_test
