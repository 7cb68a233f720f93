// The interface's fonts: TrueType faces read with stb_truetype, measured here (layout, carets,
// wrapping) and rasterised by the renderer at the pixel size it draws, so text is crisp at every
// scale. Two faces are built in (DejaVu Sans and DejaVu Sans Bold), compiled into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Widgets.h"

namespace rw {

// The next code point of UTF-8 text at `pos`, which moves past it; a malformed byte reads as
// U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);
// The byte offset of the code point before `pos` (0 at the start).
std::size_t PreviousCodePointStart(std::string_view text, std::size_t pos);
void AppendUtf8(std::string& out, char32_t cp);

class Font {
public:
    // Takes a copy of a TrueType file; false with a reason when it cannot be read as one.
    bool Load(std::vector<unsigned char> ttf, std::string& error);
    // The built-in faces; loaded on first use.
    static const Font& Builtin(FontStyle style);

    // Metrics at a line height of `pixelSize` pixels.
    float Ascent(float pixelSize) const;
    float Descent(float pixelSize) const;  // negative: below the baseline
    float LineGap(float pixelSize) const;
    // Horizontal advance of one code point, and the kerning between two.
    float Advance(char32_t cp, float pixelSize) const;
    float Kerning(char32_t a, char32_t b, float pixelSize) const;
    // Width of one line of text (no line breaks inside).
    float MeasureLine(std::string_view text, float pixelSize) const;
    // The text broken into lines no wider than maxWidth, at spaces where it can and anywhere
    // when a word is wider than a line; explicit "\n" always breaks. maxWidth <= 0: no wrapping.
    // Each line is a byte range of text.
    struct Line {
        std::size_t begin = 0, end = 0;
        float width = 0;
    };
    std::vector<Line> BreakLines(std::string_view text, float pixelSize, float maxWidth) const;

    // Whether the face has a glyph for the code point.
    bool HasGlyph(char32_t cp) const;
    // The glyph's 8-bit coverage bitmap at pixelSize; w or h is 0 for a blank glyph. xoff/yoff
    // place its top-left corner relative to the pen on the baseline.
    struct GlyphBitmap {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        std::vector<unsigned char> pixels;  // w * h, top row first
    };
    GlyphBitmap Rasterize(char32_t cp, float pixelSize) const;

    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rw
