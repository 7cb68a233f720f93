#include "platform/render/gl/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Log.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlProgram.h"
#include "platform/render/gl/UiShaders.h"
#include "platform/render/gl/UniformCache.h"
#include "platform/ui/Font.h"

namespace rw {

namespace {

// Glyphs are rasterised at the size drawn up to this many pixels; bigger text scales these up.
// At that size the softness does not show, and a few huge letters would otherwise fill the atlas.
constexpr int kMaxRasterPx = 256;
// The widest glyph halo, in raster pixels.
constexpr int kMaxHaloRadius = 96;
// Halos are stored with their blur applied and this much brighter, so the faint tail keeps its
// 8-bit steps.
constexpr float kHaloGain = 2.8f;
constexpr float kMaxGlow = 256;  // pixels
constexpr float kMaxFontSize = 65536;
// Coordinates are kept inside this range, so rounding to int is defined and floats keep precision.
constexpr float kMaxCoordinate = 1e6f;
constexpr int kFirstAtlasSize = 512;
// The biggest glyph (kMaxRasterPx, wide symbols included) must fit in an empty atlas.
constexpr int kMinAtlasSize = 512;
constexpr int kMostAtlasSize = 8192;
constexpr std::size_t kWrapCacheSize = 32;
// The frame at which the program for triangles and fill methods is built if none needed it yet:
// a second in, after the first frames are on screen.
constexpr int kBuildEveryShapeAt = 60;
// Long paragraphs are wrapped a window at a time: Font::BreakLines measures the whole rest of a
// paragraph for every line it makes.
constexpr std::size_t kWrapWindow = 1024;  // bytes

enum Kind { kRectKind = 0, kCircleKind = 1, kTriangleKind = 2, kGlyphKind = 3, kHaloKind = 4 };

// One quad, read by UiShaders' vertex shader.
struct Instance {
    float box[4];
    float params[4];
    float form[4];
    std::uint8_t fill[4];
    std::uint8_t outline[4];
    std::uint8_t glow[4];
};
static_assert(sizeof(Instance) == 60, "instances go to the GL as they are");

float Sane(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
float Coordinate(float v) {
    return std::clamp(Sane(v), -kMaxCoordinate, kMaxCoordinate);
}
int RoundToInt(float v) {
    return static_cast<int>(std::lround(Coordinate(v)));
}

bool Finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

std::uint8_t ToByte(float v) {
    if (!(v > 0)) return 0;  // NaN as well
    if (v >= 1) return 255;
    return static_cast<std::uint8_t>(v * 255 + 0.5f);
}

void ToBytes(const Color& c, std::uint8_t out[4]) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

bool Shows(const Color& c) {
    return c.a > 0;
}  // NaN does not

// Window pixels that can be drawn: the viewport cut by the command's clip.
struct Area {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Misses(float ax0, float ay0, float ax1, float ay1) const {
        return ax1 < x0 || ax0 > x1 || ay1 < y0 || ay0 > y1;
    }
};

struct Scissor {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;  // the GL's, from the bottom
    bool operator==(const Scissor&) const = default;
};

// Three passes of this approach a Gaussian; zero beyond the edges.
void BoxBlur(const float* src, float* dst, int w, int h, int r, bool horizontal) {
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    const std::ptrdiff_t step = horizontal ? 1 : w, lineStride = horizontal ? w : 1;
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        const float* s = src + line * lineStride;
        float* o = dst + line * lineStride;
        float sum = 0;
        for (int k = 0; k <= r && k < length; ++k) sum += s[k * step];
        for (int i = 0; i < length; ++i) {
            o[i * step] = sum * scale;
            if (i + r + 1 < length) sum += s[(i + r + 1) * step];
            if (i - r >= 0) sum -= s[(i - r) * step];
        }
    }
}

// The atlas's pixels and packing, kept on the CPU: single-channel, packed in shelves, grown by
// doubling (which keeps every glyph where it is) up to a limit, then emptied.
class GlyphAtlas {
public:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // texels; w = 0: nothing to draw
        float left = 0, top = 0;         // raster pixels from the pen on the baseline
        float scale = 1;                 // raster pixels per texel
    };

    void SetLimit(int limit) {
        limit_ = limit;
        if (size_ == 0 || size_ > limit_) {
            size_ = std::min(kFirstAtlasSize, limit_);
            pixels_.assign(static_cast<std::size_t>(size_) * size_, 0);
            glyphs_.clear();
            shelves_.clear();
            nextY_ = 0;
            fullUpload_ = true;
        }
        glyphs_.reserve(1024);
        shelves_.reserve(64);
    }
    int size() const { return size_; }
    int limit() const { return limit_; }
    const std::uint8_t* pixels() const { return pixels_.data(); }

    const Glyph* Find(std::uint64_t key) const {
        auto it = glyphs_.find(key);
        return it != glyphs_.end() ? &it->second : nullptr;
    }
    // Null when the glyph does not fit even at the limit (until a Reset).
    const Glyph* Add(std::uint64_t key, Glyph g, const std::uint8_t* image) {
        if (g.w <= 0 || g.h <= 0) {
            g.w = g.h = 0;
            return &glyphs_.emplace(key, g).first->second;
        }
        int x = 0, y = 0;
        while (!Allocate(g.w, g.h, x, y))
            if (!Grow()) return nullptr;
        for (int row = 0; row < g.h; ++row)
            std::memcpy(&pixels_[static_cast<std::size_t>(y + row) * size_ + x],
                        image + static_cast<std::size_t>(row) * g.w, static_cast<std::size_t>(g.w));
        g.x = x;
        g.y = y;
        dirtyY0_ = std::min(dirtyY0_, y);
        dirtyY1_ = std::max(dirtyY1_, y + g.h);
        return &glyphs_.emplace(key, g).first->second;
    }
    // Whether a glyph this size could ever fit.
    bool CanHold(int w, int h) const { return w + 1 <= limit_ && h + 1 <= limit_; }

    void Reset() {
        glyphs_.clear();
        shelves_.clear();
        nextY_ = 0;
        std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
        fullUpload_ = true;
    }

    // What changed since the last TakeChanges: everything, or rows [y0, y1).
    bool TakeChanges(bool& full, int& y0, int& y1) {
        full = fullUpload_;
        y0 = dirtyY0_;
        y1 = dirtyY1_;
        fullUpload_ = false;
        dirtyY0_ = std::numeric_limits<int>::max();
        dirtyY1_ = 0;
        return full || y1 > y0;
    }

private:
    struct Shelf {
        int y = 0, h = 0, x = 0;
    };

    // A cell for w x h texels and a gutter of one on the right and below, so filtering never
    // reaches a neighbour.
    bool Allocate(int w, int h, int& x, int& y) {
        const int cw = w + 1, ch = h + 1;
        if (cw > size_ || ch > size_) return false;
        Shelf* best = nullptr;
        for (Shelf& s : shelves_)
            if (ch <= s.h && s.h <= ch + ch / 4 + 2 && s.x + cw <= size_ &&
                (!best || s.h < best->h))
                best = &s;
        if (!best && nextY_ + ch <= size_) {
            shelves_.push_back({nextY_, ch, 0});
            nextY_ += ch;
            best = &shelves_.back();
        }
        if (!best)
            for (Shelf& s : shelves_)
                if (ch <= s.h && s.x + cw <= size_ && (!best || s.h < best->h)) best = &s;
        if (!best) return false;
        x = best->x;
        y = best->y;
        best->x += cw;
        return true;
    }
    bool Grow() {
        if (size_ >= limit_) return false;
        const int bigger = std::min(size_ * 2, limit_);
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(bigger) * bigger, 0);
        for (int row = 0; row < size_; ++row)
            std::memcpy(&grown[static_cast<std::size_t>(row) * bigger],
                        &pixels_[static_cast<std::size_t>(row) * size_],
                        static_cast<std::size_t>(size_));
        pixels_.swap(grown);
        size_ = bigger;
        fullUpload_ = true;
        return true;
    }

    int limit_ = 0, size_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::vector<Shelf> shelves_;
    int nextY_ = 0;
    bool fullUpload_ = true;
    int dirtyY0_ = std::numeric_limits<int>::max(), dirtyY1_ = 0;
};

// A face's advances and kerning per pixel of line height, remembered: asked of the font each time
// (a kerning pair walks the face's tables) they would cost most of a frame's layout.
class FaceMetrics {
public:
    explicit FaceMetrics(const Font& font) : font_(font) {
        std::fill(std::begin(advance_), std::end(advance_), kUnknown);
        std::fill(&kerning_[0][0], &kerning_[0][0] + kAscii * kAscii, kUnknown);
        others_.reserve(256);
    }
    const Font& font() const { return font_; }

    float Advance(char32_t cp, float px) {
        if (cp < kAscii) {
            float& a = advance_[cp];
            if (std::isnan(a)) a = font_.Advance(cp, 1);
            return a * px;
        }
        return Other(cp, [&] { return font_.Advance(cp, 1); }) * px;
    }
    float Kerning(char32_t a, char32_t b, float px) {
        if (a < kAscii && b < kAscii) {
            float& k = kerning_[a][b];
            if (std::isnan(k)) k = font_.Kerning(a, b, 1);
            return k * px;
        }
        const std::uint64_t pair = static_cast<std::uint64_t>(a) << 32 | b | 1ull << 63;
        return Other(pair, [&] { return font_.Kerning(a, b, 1); }) * px;
    }

private:
    static constexpr char32_t kAscii = 128;
    static constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

    template <class Ask>
    float Other(std::uint64_t key, Ask ask) {
        auto it = others_.find(key);
        if (it == others_.end()) it = others_.emplace(key, ask()).first;
        return it->second;
    }

    const Font& font_;
    float advance_[kAscii];
    float kerning_[kAscii][kAscii];
    std::unordered_map<std::uint64_t, float> others_;
};

std::uint64_t GlyphKey(char32_t cp, int style, int rasterPx, int haloRadius) {
    return static_cast<std::uint64_t>(cp & 0x1FFFFF) | static_cast<std::uint64_t>(style) << 24 |
           static_cast<std::uint64_t>(rasterPx) << 32 |
           static_cast<std::uint64_t>(haloRadius) << 48;
}

std::uint64_t Hash(std::string_view text, float px, float width, int style) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (char c : text) mix(static_cast<unsigned char>(c));
    std::uint32_t bits[2];
    std::memcpy(&bits[0], &px, 4);
    std::memcpy(&bits[1], &width, 4);
    mix(bits[0]);
    mix(bits[1]);
    mix(static_cast<std::uint64_t>(style));
    return h;
}

}  // namespace

struct UiRenderer::Impl {
    explicit Impl(int maxAtlasSize)
        : atlasLimit(std::clamp(maxAtlasSize, kMinAtlasSize, kMostAtlasSize)) {
        atlas.SetLimit(atlasLimit);
        instances.reserve(1024);
        batches.reserve(16);
        lines.reserve(64);
        placed.reserve(256);
        wrapCache.reserve(kWrapCacheSize);
    }

    // ---- The CPU side ----
    struct Batch {
        int first = 0, count = 0;
        Scissor scissor;
        bool everyShape = false;  // drawn by the program that knows triangles and fill methods
    };
    struct Placed {
        char32_t cp;
        float x, baseline;  // the pen, whole pixels
    };
    struct WrapEntry {
        std::uint64_t hash = 0;
        std::string text;
        float px = 0, width = 0;
        int style = 0;
        std::vector<Font::Line> lines;
        std::uint64_t used = 0;
    };

    FaceMetrics faces[2] = {FaceMetrics(Font::Builtin(FontStyle::Regular)),
                            FaceMetrics(Font::Builtin(FontStyle::Bold))};
    int atlasLimit;
    GlyphAtlas atlas;
    std::vector<Instance> instances;
    std::vector<Batch> batches;
    std::vector<Font::Line> lines;
    std::vector<Placed> placed;
    std::vector<float> blurA, blurB;
    std::vector<std::uint8_t> haloPixels;
    std::vector<WrapEntry> wrapCache;
    std::uint64_t frame = 0;
    int width = 0, height = 0;
    bool atlasFull = false;
    bool reportedAtlasFull = false, reportedHugeGlyph = false;
    UiStats stats;

    // ---- GL objects ----
    bool ready = false;
    // Two builds of one shader: the usual one, for glyphs, rectangles and circles, and one that
    // also knows triangles and fill methods. A software rasteriser pays for every branch of a
    // shader at every pixel, taken or not, so only the batches that hold the rare shapes pay for
    // them.
    // The second is built the first time a frame needs it, or a second into the run, never
    // before the first frame.
    struct Program {
        GLuint id = 0;
        GLint viewport = -1, atlasTexel = -1, atlas = -1;
        UniformCache sent;  // what its uniforms hold
    };
    Program programs[2];
    bool everyShapeFailed = false;
    GlFlavor flavor = GlFlavor::Desktop;
    int renders = 0;
    GLuint vbo = 0, texture = 0;
    // Each run of commands (one draw) has its own place in the instance stream with a vertex
    // array pointing there, kept from frame to frame, so a steady frame sets no vertex state.
    struct Run {
        GLuint vao = 0;
        int base = 0, capacity = 0;
    };
    std::vector<Run> runs;
    int streamLength = 0;            // instances, gaps between the runs' places included
    std::vector<Instance> streamed;  // the instances at their runs' places
    GLsizeiptr vboCapacity = 0;
    int textureSize = 0;

    // ---- Glyphs ----

    // The atlas entry of a glyph (haloRadius 0) or of its halo; null when the atlas is full.
    const GlyphAtlas::Glyph* Glyph(const Font& font, int style, char32_t cp, int rasterPx,
                                   int haloRadius) {
        const std::uint64_t key = GlyphKey(cp, style, rasterPx, haloRadius);
        if (const GlyphAtlas::Glyph* g = atlas.Find(key)) return g;
        if (atlasFull) return nullptr;
        const Font::GlyphBitmap bitmap = font.Rasterize(cp, static_cast<float>(rasterPx));
        GlyphAtlas::Glyph g;
        const std::uint8_t* image = bitmap.pixels.data();
        if (bitmap.w > 0 && bitmap.h > 0) {
            g.w = bitmap.w;
            g.h = bitmap.h;
            g.left = static_cast<float>(bitmap.xoff);
            g.top = static_cast<float>(bitmap.yoff);
            if (haloRadius > 0) image = MakeHalo(bitmap, haloRadius, g);
        }
        if (!atlas.CanHold(g.w, g.h)) {
            if (!reportedHugeGlyph)
                log::Error("interface: a glyph of ", g.w, "x", g.h, " texels exceeds the ",
                           atlas.limit(), " texel atlas; it is left out");
            reportedHugeGlyph = true;
            g.w = g.h = 0;
        }
        const GlyphAtlas::Glyph* stored = atlas.Add(key, g, image);
        if (!stored) atlasFull = true;
        return stored;
    }

    // The glyph's coverage blurred into a halo reaching `radius` raster pixels past its edges.
    // Wide halos are made (and stored) at a half or a quarter of the resolution: a blur loses
    // nothing to that, and the atlas holds four or sixteen times as many.
    const std::uint8_t* MakeHalo(const Font::GlyphBitmap& bitmap, int radius,
                                 GlyphAtlas::Glyph& g) {
        const int down = radius >= 32 ? 4 : radius >= 12 ? 2 : 1;
        const int box = std::max(1, static_cast<int>(std::lround(radius / (3.0f * down))));
        const int pad = 3 * box + 1;  // three passes spread a box's radius three times
        const int w = (bitmap.w + down - 1) / down + 2 * pad;
        const int h = (bitmap.h + down - 1) / down + 2 * pad;
        const std::size_t n = static_cast<std::size_t>(w) * h;
        blurA.assign(n, 0.0f);
        blurB.resize(n);
        const float share = 1.0f / (255.0f * static_cast<float>(down * down));
        for (int y = 0; y < bitmap.h; ++y)
            for (int x = 0; x < bitmap.w; ++x)
                blurA[static_cast<std::size_t>(y / down + pad) * w + x / down + pad] +=
                    bitmap.pixels[static_cast<std::size_t>(y) * bitmap.w + x] * share;
        for (int pass = 0; pass < 3; ++pass) {
            BoxBlur(blurA.data(), blurB.data(), w, h, box, true);
            BoxBlur(blurB.data(), blurA.data(), w, h, box, false);
        }
        haloPixels.resize(n);
        for (std::size_t k = 0; k < n; ++k) haloPixels[k] = ToByte(blurA[k] * kHaloGain);
        g.w = w;
        g.h = h;
        g.left = static_cast<float>(bitmap.xoff - pad * down);
        g.top = static_cast<float>(bitmap.yoff - pad * down);
        g.scale = static_cast<float>(down);
        return haloPixels.data();
    }

    // ---- Lines ----

    // Lines of a wrapped text, remembered while the text stays the same.
    const std::vector<Font::Line>& WrappedLines(const Font& font, std::string_view text, float px,
                                                float width, int style) {
        const std::uint64_t hash = Hash(text, px, width, style);
        for (WrapEntry& e : wrapCache)
            if (e.hash == hash && e.px == px && e.width == width && e.style == style &&
                e.text == text) {
                e.used = frame;
                return e.lines;
            }
        WrapEntry* e = nullptr;
        if (wrapCache.size() < kWrapCacheSize) {
            e = &wrapCache.emplace_back();
        } else {
            e = &wrapCache.front();
            for (WrapEntry& c : wrapCache)
                if (c.used < e->used) e = &c;
        }
        e->hash = hash;
        e->text.assign(text);
        e->px = px;
        e->width = width;
        e->style = style;
        e->used = frame;
        e->lines.clear();
        std::size_t start = 0;
        while (true) {
            const std::size_t newline = text.find('\n', start);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            WrapParagraph(font, text, start, end, px, width, e->lines);
            if (newline == std::string_view::npos) break;
            start = newline + 1;
        }
        return e->lines;
    }

    // Font::BreakLines on windows of the paragraph: every line but a window's last is final,
    // since breaking a line looks no further than the text it holds and the character after it.
    static void WrapParagraph(const Font& font, std::string_view text, std::size_t begin,
                              std::size_t end, float px, float width,
                              std::vector<Font::Line>& out) {
        std::size_t window = kWrapWindow;
        while (true) {
            std::size_t stop = end - begin > window ? begin + window : end;
            while (stop < end && stop > begin &&
                   (static_cast<unsigned char>(text[stop]) & 0xC0) == 0x80)
                --stop;
            const std::vector<Font::Line> part =
                font.BreakLines(text.substr(begin, stop - begin), px, width);
            const bool last = stop == end;
            if (!last && part.size() < 2) {
                window *= 2;
                continue;
            }
            const std::size_t keep = last ? part.size() : part.size() - 1;
            for (std::size_t k = 0; k < keep; ++k)
                out.push_back({begin + part[k].begin, begin + part[k].end, part[k].width});
            if (last) return;
            begin += part.back().begin;
        }
    }

    // The text cut at its newlines.
    void SplitLines(std::string_view text) {
        lines.clear();
        std::size_t start = 0;
        while (true) {
            const std::size_t newline = text.find('\n', start);
            if (newline == std::string_view::npos) {
                lines.push_back({start, text.size(), -1});
                return;
            }
            lines.push_back({start, newline, -1});
            start = newline + 1;
        }
    }

    // As the pen moves: kerning and advances, carriage returns taking no room.
    static float Measure(FaceMetrics& font, std::string_view text, std::size_t begin,
                         std::size_t end, float px) {
        float width = 0;
        char32_t prev = 0;
        for (std::size_t pos = begin; pos < end;) {
            const char32_t cp = NextCodePoint(text, pos);
            if (cp == '\r') continue;
            if (prev) width += font.Kerning(prev, cp, px);
            width += font.Advance(cp, px);
            prev = cp;
        }
        return width;
    }

    // ---- The stream ----

    void UseScissor(const Scissor& s) {
        const int size = static_cast<int>(instances.size());
        if (!batches.empty()) {
            Batch& b = batches.back();
            if (b.scissor == s) return;
            if (size == b.first) {
                b.scissor = s;
                return;
            }
            b.count = size - b.first;
        }
        batches.push_back({size, 0, s});
    }

    // The next instance; one that needs the program for every shape takes its whole batch there,
    // so the rare shapes never split a batch (and cost a draw).
    Instance& Push(bool everyShape = false) {
        batches.back().everyShape |= everyShape;
        return instances.emplace_back();
    }

    // The clip as a scissor and as the area left to draw in; false when nothing is left.
    bool ResolveClip(const Rect& clip, Scissor& scissor, Area& area) const {
        area = {0, 0, static_cast<float>(width), static_cast<float>(height)};
        scissor = {};
        if (clip.w == 0) return true;
        if (!Finite(clip) || clip.w < 0 || clip.h <= 0) return false;
        const int x0 = std::max(0, RoundToInt(clip.x));
        const int y0 = std::max(0, RoundToInt(clip.y));
        const int x1 = std::min(width, RoundToInt(Coordinate(clip.x) + Coordinate(clip.w)));
        const int y1 = std::min(height, RoundToInt(Coordinate(clip.y) + Coordinate(clip.h)));
        if (x1 <= x0 || y1 <= y0) return false;
        area = {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                static_cast<float>(y1)};
        // A clip round the whole window is no clip, and splits no batch.
        if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) return true;
        scissor = {true, x0, height - y1, x1 - x0, y1 - y0};
        return true;
    }

    // An upright, pixel-sharp bar (the caret).
    void PushBar(float x0, float y0, float x1, float y1, const std::uint8_t color[4]) {
        Instance& in = Push();
        in = {{(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2},
              {0, 0, 0, 1},
              {1, 0, kRectKind, 0},
              {},
              {},
              {}};
        std::memcpy(in.fill, color, 4);
    }

    void EmitShape(const DrawShape& s, const Area& area) {
        if (!Finite(s.rect)) return;
        const float x0 = Coordinate(s.rect.x), y0 = Coordinate(s.rect.y);
        const float x1 = Coordinate(s.rect.x + s.rect.w), y1 = Coordinate(s.rect.y + s.rect.h);
        // Below a thousandth of a pixel nothing shows, and the distances lose their meaning.
        if (!(x1 - x0 >= 1e-3f) || !(y1 - y0 >= 1e-3f)) return;
        const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
        const float cx = x0 + hx, cy = y0 + hy;
        const int kind = s.shape == ImageShape::Circle       ? kCircleKind
                         : s.shape == ImageShape::TriangleUp ? kTriangleKind
                                                             : kRectKind;
        const float radius =
            kind == kRectKind ? std::clamp(Sane(s.cornerRadius), 0.0f, std::min(hx, hy)) : 0.0f;
        const float outline =
            Shows(s.outlineColor) ? std::clamp(Sane(s.outlineWidth), 0.0f, kMaxCoordinate) : 0;
        const float glow = Shows(s.glowColor) ? std::clamp(Sane(s.glow), 0.0f, kMaxGlow) : 0;
        int method = 0;
        switch (s.fillMethod) {
            case FillMethod::Horizontal:
                method = 1;
                break;
            case FillMethod::Vertical:
                method = 2;
                break;
            case FillMethod::Radial:
                method = 3;
                break;
            default:
                break;
        }
        // NaN fills nothing.
        const float amount = method ? std::clamp(Sane(s.fillAmount), 0.0f, 1.0f) : 1.0f;
        if (amount <= 0) return;
        if (!Shows(s.color) && outline <= 0 && glow <= 0) return;
        const double turn = std::fmod(static_cast<double>(Sane(s.rotation)), 360.0) *
                            3.14159265358979323846 / 180.0;
        const float cosine = static_cast<float>(std::cos(turn));
        const float sine = static_cast<float>(std::sin(turn));
        const float reach = std::hypot(hx, hy) + glow + 1;
        if (area.Misses(cx - reach, cy - reach, cx + reach, cy + reach)) return;
        Instance& in = Push(kind == kTriangleKind || method != 0);
        in = {{cx, cy, hx, hy},
              {radius, outline, glow, amount},
              {cosine, sine, static_cast<float>(kind), static_cast<float>(method)},
              {},
              {},
              {}};
        ToBytes(s.color, in.fill);
        ToBytes(s.outlineColor, in.outline);
        ToBytes(s.glowColor, in.glow);
    }

    void EmitText(const DrawText& t, const Area& area) {
        if (!Finite(t.rect) || !(t.fontSize >= 0.5f)) return;
        // Whole pixels: glyphs are rasterised at the size drawn, and every size that rounds alike
        // shares one set of them in the atlas.
        const float px = std::round(std::min(t.fontSize, kMaxFontSize));
        const int style = t.style == FontStyle::Bold ? 1 : 0;
        FaceMetrics& metrics = faces[style];
        const Font& font = metrics.font();
        const int rasterPx = static_cast<int>(std::min(px, static_cast<float>(kMaxRasterPx)));
        const float scale = px / static_cast<float>(rasterPx);  // display pixels per raster pixel
        const float glow = Shows(t.glowColor) ? std::clamp(Sane(t.glow), 0.0f, kMaxGlow) : 0;
        const int haloRadius =
            glow > 0 ? std::clamp(static_cast<int>(std::lround(glow / scale)), 1, kMaxHaloRadius)
                     : 0;
        const bool caretOn = t.caret >= 0;
        if (!Shows(t.color) && haloRadius == 0) return;

        const std::string_view text = t.text;
        const float rx = Coordinate(t.rect.x), ry = Coordinate(t.rect.y);
        const float rw = std::clamp(t.rect.w, 0.0f, kMaxCoordinate);
        const float rh = std::clamp(t.rect.h, 0.0f, kMaxCoordinate);
        const std::vector<Font::Line>* laid = &lines;
        if (t.wrap && rw > 0)
            laid = &WrappedLines(font, text, px, rw, style);
        else
            SplitLines(text);

        const float ascent = font.Ascent(px), descent = font.Descent(px);
        const float gap = font.LineGap(px);
        const float lineHeight = ascent - descent + gap;
        const float block = static_cast<float>(laid->size()) * lineHeight - gap;
        const float top = t.valign == VAlign::Top      ? ry
                          : t.valign == VAlign::Bottom ? ry + rh - block
                                                       : ry + (rh - block) / 2;

        // The caret on a code point's first byte, on the last line starting at or before it.
        std::size_t caret = std::string_view::npos;
        std::size_t caretLine = 0;
        if (caretOn) {
            caret = std::min(static_cast<std::size_t>(t.caret), text.size());
            while (caret > 0 && caret < text.size() &&
                   (static_cast<unsigned char>(text[caret]) & 0xC0) == 0x80)
                --caret;
            for (std::size_t k = 0; k < laid->size(); ++k)
                if ((*laid)[k].begin <= caret) caretLine = k;
        }
        float caretX = 0, caretBaseline = 0;
        bool caretPlaced = false;

        // Room past a glyph's advance that its ink or halo may take.
        const float margin = glow + px;
        placed.clear();
        for (std::size_t k = 0; k < laid->size(); ++k) {
            const Font::Line& line = (*laid)[k];
            const float baseline =
                std::round(Coordinate(top + ascent + static_cast<float>(k) * lineHeight));
            if (area.Misses(area.x0, baseline - ascent - margin, area.x1,
                            baseline - descent + margin))
                continue;
            const float lineWidth =
                t.align == HAlign::Left ? 0 : Measure(metrics, text, line.begin, line.end, px);
            float pen = t.align == HAlign::Left    ? rx
                        : t.align == HAlign::Right ? rx + rw - lineWidth
                                                   : rx + (rw - lineWidth) / 2;
            pen = Coordinate(pen);
            const bool caretHere = caretOn && k == caretLine;
            const std::size_t caretAt = caretHere ? std::min(caret, line.end) : line.end + 1;
            char32_t prev = 0;
            for (std::size_t pos = line.begin; pos < line.end;) {
                const std::size_t at = pos;
                const char32_t cp = NextCodePoint(text, pos);
                if (cp == '\r') {
                    if (at == caretAt) caretX = pen, caretPlaced = true;
                    continue;
                }
                if (prev) pen += metrics.Kerning(prev, cp, px);
                if (at == caretAt) caretX = pen, caretPlaced = true;
                if (pen - margin > area.x1) break;  // the rest of the line is out of sight
                const float advance = metrics.Advance(cp, px);
                if (pen + advance + margin >= area.x0)
                    placed.push_back({cp, std::round(pen), baseline});
                pen += advance;
                prev = cp;
            }
            if (caretAt == line.end && !caretPlaced) caretX = pen, caretPlaced = true;
            if (caretHere) caretBaseline = baseline;
        }

        if (haloRadius > 0) {
            std::uint8_t color[4];
            ToBytes(t.glowColor, color);
            for (const Placed& p : placed)
                PushGlyph(font, style, p, rasterPx, haloRadius, scale, kHaloKind, color, area);
        }
        if (Shows(t.color)) {
            std::uint8_t color[4];
            ToBytes(t.color, color);
            for (const Placed& p : placed)
                PushGlyph(font, style, p, rasterPx, 0, scale, kGlyphKind, color, area);
            if (caretPlaced) {
                const float bar = std::max(1.0f, std::round(px / 16));
                const float x0 = std::round(caretX) - std::floor(bar / 2);
                const float y0 = caretBaseline - std::round(ascent);
                const float y1 = caretBaseline - std::round(descent);
                if (!area.Misses(x0, y0, x0 + bar, y1)) PushBar(x0, y0, x0 + bar, y1, color);
            }
        }
    }

    void PushGlyph(const Font& font, int style, const Placed& p, int rasterPx, int haloRadius,
                   float scale, int kind, const std::uint8_t color[4], const Area& area) {
        const GlyphAtlas::Glyph* g = Glyph(font, style, p.cp, rasterPx, haloRadius);
        if (!g || g->w == 0) return;
        // Whole pixels at the raster size, so each texel lands on one pixel.
        const float x0 = p.x + g->left * scale, y0 = p.baseline + g->top * scale;
        const float x1 = x0 + static_cast<float>(g->w) * g->scale * scale;
        const float y1 = y0 + static_cast<float>(g->h) * g->scale * scale;
        if (area.Misses(x0, y0, x1, y1)) return;
        Instance& in = Push();
        const float u0 = static_cast<float>(g->x), v0 = static_cast<float>(g->y);
        in = {{x0, y0, x1, y1},
              {u0, v0, u0 + static_cast<float>(g->w), v0 + static_cast<float>(g->h)},
              {1, 0, static_cast<float>(kind), 0},
              {},
              {},
              {}};
        std::memcpy(in.fill, color, 4);
    }

    void Build(const DrawList& list) {
        instances.clear();
        batches.clear();
        if (width <= 0 || height <= 0) return;
        for (const DrawCommand& c : list.commands) {
            Scissor scissor;
            Area area;
            if (!ResolveClip(c.clip, scissor, area)) continue;
            UseScissor(scissor);
            if (c.kind == DrawCommand::Kind::Shape)
                EmitShape(c.shape, area);
            else
                EmitText(c.text, area);
        }
        if (!batches.empty()) {
            Batch& b = batches.back();
            b.count = static_cast<int>(instances.size()) - b.first;
            if (b.count == 0) batches.pop_back();
        }
    }

    void Prepare(const DrawList& list) {
        ++frame;
        width = std::max(0, list.width);
        height = std::max(0, list.height);
        atlasFull = false;
        Build(list);
        if (atlasFull) {
            // Emptied and refilled with this frame's glyphs alone; what still does not fit is
            // left out of this frame.
            atlas.Reset();
            ++stats.atlasResets;
            atlasFull = false;
            Build(list);
            if (atlasFull && !reportedAtlasFull) {
                log::Error("interface: this frame's text does not fit in the ", atlas.size(),
                           " texel glyph atlas; some letters are left out");
                reportedAtlasFull = true;
            }
        }
        stats.drawCalls = static_cast<int>(batches.size());
        stats.quads = static_cast<int>(instances.size());
        stats.atlasUploads = 0;
        stats.atlasSize = atlas.size();
    }

    // ---- The GL side ----

    void UploadAtlas() {
        bool full = false;
        int y0 = 0, y1 = 0;
        if (!atlas.TakeChanges(full, y0, y1) && textureSize == atlas.size()) return;
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int size = atlas.size();
        if (textureSize != size) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE,
                         atlas.pixels());
            textureSize = size;
        } else if (full) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RED, GL_UNSIGNED_BYTE,
                            atlas.pixels());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, size, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                            atlas.pixels() + static_cast<std::size_t>(y0) * size);
        }
        ++stats.atlasUploads;
    }

    // The bound vertex array's attributes, from instance `first` of the bound buffer on.
    static void PointAttributes(int first) {
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        const std::size_t base = static_cast<std::size_t>(first) * sizeof(Instance);
        auto at = [base](std::size_t offset) {
            return reinterpret_cast<const void*>(base + offset);
        };
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, box)));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, form)));
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(Instance, fill)));
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(Instance, outline)));
        glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(Instance, glow)));
    }

    // A place for each run; when one is new or too small, all are laid out afresh with room to
    // grow and their vertex arrays pointed again.
    void PlaceRuns() {
        bool relayout = false;
        for (size_t k = 0; k < batches.size(); ++k) {
            if (k == runs.size()) {
                Run run;
                glGenVertexArrays(1, &run.vao);
                glBindVertexArray(run.vao);
                for (GLuint a = 0; a < 6; ++a) {
                    glEnableVertexAttribArray(a);
                    glVertexAttribDivisor(a, 1);
                }
                runs.push_back(run);
                relayout = true;
            }
            Run& run = runs[k];
            const int count = batches[k].count;
            if (count > run.capacity) {
                run.capacity = std::max({count + count / 2, run.capacity * 2, 64});
                relayout = true;
            }
        }
        if (!relayout) return;
        int base = 0;
        for (Run& run : runs) {
            run.base = base;
            base += run.capacity;
        }
        streamLength = base;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (const Run& run : runs) {
            glBindVertexArray(run.vao);
            PointAttributes(run.base);
        }
    }

    // Puts a program to use with this frame's values; false when it cannot be built.
    bool Use(int which) {
        Program& p = programs[which];
        std::string error;
        if (!p.id && !Build(which, error)) return false;
        glUseProgram(p.id);
        const float viewport[2] = {static_cast<float>(width), static_cast<float>(height)};
        if (p.sent.Changed(p.viewport, viewport, sizeof viewport))
            glUniform2f(p.viewport, viewport[0], viewport[1]);
        const float texel[2] = {1.0f / static_cast<float>(textureSize),
                                1.0f / static_cast<float>(textureSize)};
        if (p.sent.Changed(p.atlasTexel, texel, sizeof texel))
            glUniform2f(p.atlasTexel, texel[0], texel[1]);
        const int unit = 0;
        if (p.sent.Changed(p.atlas, &unit, sizeof unit)) glUniform1i(p.atlas, unit);
        return true;
    }

    bool Build(int which, std::string& error) {
        Program& p = programs[which];
        if (which == 1 && everyShapeFailed) return false;
        const std::string fragment =
            std::string(which == 1 ? "#define EVERY_SHAPE\n" : "") + shaders::kUiFragment;
        p.id = BuildProgram(flavor, shaders::kUiVertex, fragment.c_str(), "interface", error);
        if (!p.id) {
            if (which == 1) {
                everyShapeFailed = true;
                log::Error("interface: ", error, "; triangles and fill methods are left out");
            }
            return false;
        }
        p.viewport = glGetUniformLocation(p.id, "uViewport");
        p.atlasTexel = glGetUniformLocation(p.id, "uAtlasTexel");
        p.atlas = glGetUniformLocation(p.id, "uAtlas");
        p.sent.Forget();
        return true;
    }

    void Render() {
        if (!ready || width <= 0 || height <= 0) return;
        // Built a second in, so the first frame that shows a triangle does not wait for it.
        if (++renders == kBuildEveryShapeAt && !programs[1].id) {
            std::string error;
            Build(1, error);
        }
        glActiveTexture(GL_TEXTURE0);
        UploadAtlas();
        if (!instances.empty()) {
            PlaceRuns();
            // One run starts at the stream's start and needs no copy.
            const Instance* data = instances.data();
            std::size_t length = instances.size();
            if (batches.size() > 1) {
                streamed.resize(static_cast<std::size_t>(streamLength));
                for (std::size_t k = 0; k < batches.size(); ++k) {
                    const Batch& b = batches[k];
                    std::copy_n(instances.begin() + b.first, b.count,
                                streamed.begin() + runs[k].base);
                }
                const Run& last = runs[batches.size() - 1];
                data = streamed.data();
                length = static_cast<std::size_t>(last.base + batches.back().count);
            }
            const auto bytes = static_cast<GLsizeiptr>(length * sizeof(Instance));
            if (bytes > vboCapacity) vboCapacity = std::max(bytes, vboCapacity * 2);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            // A fresh store every frame, so the driver never waits for last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, vboCapacity, nullptr, GL_STREAM_DRAW);
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);

            glViewport(0, 0, width, height);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            // The shader's colours are premultiplied.
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBindTexture(GL_TEXTURE_2D, texture);
            int inUse = -1;
            // The scissor is switched only where a run of commands changes it; it starts off,
            // as every frame leaves it.
            bool scissorOn = false;
            for (std::size_t k = 0; k < batches.size(); ++k) {
                const Batch& b = batches[k];
                if (b.scissor.on) {
                    if (!scissorOn) glEnable(GL_SCISSOR_TEST);
                    glScissor(b.scissor.x, b.scissor.y, b.scissor.w, b.scissor.h);
                } else if (scissorOn) {
                    glDisable(GL_SCISSOR_TEST);
                }
                scissorOn = b.scissor.on;
                const int which = b.everyShape ? 1 : 0;
                if (which != inUse) {
                    if (!Use(which)) continue;
                    inUse = which;
                }
                glBindVertexArray(runs[k].vao);
                glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, b.count);
            }
            if (scissorOn) glDisable(GL_SCISSOR_TEST);
            glDisable(GL_BLEND);
        }
    }

    bool Init(GlFlavor flavor, std::string& error) {
        this->flavor = flavor;
        if (!Build(0, error)) return false;

        GLint vaoWas = 0, bufferWas = 0, textureWas = 0, activeWas = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vaoWas);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bufferWas);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeWas);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureWas);

        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        vboCapacity = static_cast<GLsizeiptr>(sizeof(Instance) * 256);
        glBufferData(GL_ARRAY_BUFFER, vboCapacity, nullptr, GL_STREAM_DRAW);

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        textureSize = 0;

        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        if (most >= kMinAtlasSize) atlas.SetLimit(std::min(atlasLimit, static_cast<int>(most)));

        glBindVertexArray(static_cast<GLuint>(vaoWas));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bufferWas));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureWas));
        glActiveTexture(static_cast<GLenum>(activeWas));
        ready = true;
        return true;
    }

    void Shutdown() {
        for (Program& p : programs) {
            if (p.id) glDeleteProgram(p.id);
            p = {};
        }
        everyShapeFailed = false;
        renders = 0;
        for (const Run& run : runs) glDeleteVertexArrays(1, &run.vao);
        runs.clear();
        streamLength = 0;
        if (vbo) glDeleteBuffers(1, &vbo);
        if (texture) glDeleteTextures(1, &texture);
        vbo = texture = 0;
        vboCapacity = 0;
        textureSize = 0;
        ready = false;
    }
};

UiRenderer::UiRenderer(int maxAtlasSize) : impl_(std::make_unique<Impl>(maxAtlasSize)) {}

UiRenderer::~UiRenderer() = default;

bool UiRenderer::Init(GlFlavor flavor, std::string& error) {
    if (impl_->ready) return true;
    return impl_->Init(flavor, error);
}

void UiRenderer::Shutdown() {
    impl_->Shutdown();
}

bool UiRenderer::ready() const {
    return impl_->ready;
}

void UiRenderer::Draw(const DrawList& list) {
    Prepare(list);
    Render();
}

void UiRenderer::Prepare(const DrawList& list) {
    impl_->Prepare(list);
}

void UiRenderer::Clear(const Color& color) {
    if (!impl_->ready) return;
    glClearColor(color.r, color.g, color.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void UiRenderer::Render() {
    impl_->Render();
}

const UiStats& UiRenderer::stats() const {
    return impl_->stats;
}

}  // namespace rw
