/*
 * Decodes and encodes UTF-8, and measures, wraps and rasterises text through stb_truetype. Loading
 * stores the file's bytes and vertical metrics; the queries then turn font units into pixels
 * through one scale, so widths, wrapping and bitmaps agree at a given size. Glyph lookups fill a
 * cache even from const methods, so a Font shared between threads needs a lock around it. With
 * nothing loaded, widths are zero and bitmaps empty.
 */
#include "platform/ui/Font.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/ui/BuiltinFonts.h"

namespace rw {

// Needs pos < s.size(), as the lead byte is read unchecked. That byte gives the number of
// continuation bytes, or -1 when it cannot start a sequence. A broken or cut sequence moves pos by
// one byte, so the next call starts afresh on the following byte and loops over text end.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || pos + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++pos;
        return extra == 0 ? c : 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char d = byte(pos + i);
        if ((d & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    pos += extra + 1;
    return cp;
}

std::size_t PreviousCodePointStart(std::string_view s, std::size_t pos) {
    if (pos == 0) return 0;
    if (pos > s.size()) pos = s.size();
    std::size_t p = pos - 1;
    // Step over continuation bytes, at most three.
    for (int i = 0; i < 3 && p > 0 && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80; ++i) --p;
    return p;
}

// Surrogates and values above 0x10FFFF have no UTF-8 form, so U+FFFD is written in their place.
// U+00E9 takes two bytes, C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// info keeps pointers into data, so data must not be changed or resized once loaded. Being on the
// heap, an Impl stays put while its Font is moved.
struct Font::Impl {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // Glyph index and unscaled advance per code point, filled as text is measured.
    struct Glyph {
        int index = 0;
        int advance = 0;
    };
    mutable std::unordered_map<char32_t, Glyph> glyphs;

    // Per pixel of line height: the line is ascent - descent font units tall.
    float Scale(float pixelSize) const {
        // descent is negative, so this adds the two: 1900 and -500 give 2400 units, and 24 pixels
        // a scale of 0.01. A height of zero, as before a Load, gives 0 instead of a division by
        // zero.
        int height = ascent - descent;
        return height > 0 ? pixelSize / static_cast<float>(height) : 0;
    }
    const Glyph& Find(char32_t cp) const {
        auto it = glyphs.find(cp);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        g.index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Characters the face lacks are drawn as a question mark rather than as nothing.
        if (g.index == 0 && cp != '?') g.index = stbtt_FindGlyphIndex(&info, '?');
        int lsb = 0;
        stbtt_GetGlyphHMetrics(&info, g.index, &g.advance, &lsb);
        return glyphs.emplace(cp, g).first->second;
    }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

// Fills a separate Impl and swaps it in at the end, so a failed load leaves the font that was
// there usable. The size check comes first because stb reads the header without knowing the
// buffer's length.
bool Font::Load(std::vector<unsigned char> ttf, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->data = std::move(ttf);
    int offset = impl->data.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl->data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
        error = "not a TrueType font";
        return false;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    impl_ = std::move(impl);
    return true;
}

const Font& Font::Builtin(FontStyle style) {
    // Built once, on the first call. Element 0 is regular and 1 bold, matching the index below. A
    // face that fails to load is logged and stays in the array as an empty Font.
    static const Font faces[2] = {[] {
                                      Font f;
                                      std::string error;
                                      if (!f.Load(BuiltinFontData(FontStyle::Regular), error))
                                          log::Error("built-in font: ", error);
                                      return f;
                                  }(),
                                  [] {
                                      Font f;
                                      std::string error;
                                      if (!f.Load(BuiltinFontData(FontStyle::Bold), error))
                                          log::Error("built-in font: ", error);
                                      return f;
                                  }()};
    return faces[style == FontStyle::Bold ? 1 : 0];
}

float Font::Ascent(float px) const {
    return impl_->ascent * impl_->Scale(px);
}
float Font::Descent(float px) const {
    return impl_->descent * impl_->Scale(px);
}
float Font::LineGap(float px) const {
    return impl_->lineGap * impl_->Scale(px);
}

float Font::Advance(char32_t cp, float px) const {
    if (impl_->data.empty()) return 0;
    return impl_->Find(cp).advance * impl_->Scale(px);
}

float Font::Kerning(char32_t a, char32_t b, float px) const {
    if (impl_->data.empty()) return 0;
    int ga = impl_->Find(a).index, gb = impl_->Find(b).index;
    return stbtt_GetGlyphKernAdvance(&impl_->info, ga, gb) * impl_->Scale(px);
}

float Font::MeasureLine(std::string_view text, float px) const {
    float width = 0;
    char32_t prev = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = NextCodePoint(text, pos);
        if (prev) width += Kerning(prev, cp, px);
        width += Advance(cp, px);
        prev = cp;
    }
    return width;
}

// Cuts at newlines first, then wraps each paragraph by itself. An empty paragraph still yields a
// line: "a\n\nb" gives three, and empty text gives one.
std::vector<Font::Line> Font::BreakLines(std::string_view text, float px, float maxWidth) const {
    std::vector<Line> lines;
    std::size_t lineStart = 0;
    while (true) {
        std::size_t newline = text.find('\n', lineStart);
        std::string_view para =
            text.substr(lineStart, newline == std::string_view::npos ? std::string_view::npos
                                                                     : newline - lineStart);
        // Break the paragraph [lineStart, lineStart + para.size()).
        std::size_t begin = 0;
        while (true) {
            if (maxWidth <= 0) {
                std::string_view rest = para.substr(begin);
                lines.push_back(
                    {lineStart + begin, lineStart + para.size(), MeasureLine(rest, px)});
                break;
            }
            // The longest prefix that fits, preferring to end at a space; only this line's
            // characters are measured, so a long paragraph costs its length, not its square.
            float width = 0;
            char32_t prev = 0;
            std::size_t pos = begin, lastSpace = std::string_view::npos, fitEnd = begin;
            while (pos < para.size()) {
                std::size_t at = pos;
                char32_t cp = NextCodePoint(para, pos);
                float w = (prev ? Kerning(prev, cp, px) : 0) + Advance(cp, px);
                // at > begin lets a line take its first character even when that alone is too
                // wide; without it fitEnd would stay at begin and the loop would not end.
                if (width + w > maxWidth && at > begin) break;
                width += w;
                prev = cp;
                if (cp == ' ') lastSpace = at;
                fitEnd = pos;
            }
            if (fitEnd >= para.size()) {
                lines.push_back({lineStart + begin, lineStart + para.size(), width});
                break;
            }
            // Whole words when the line ends at a space or a space came before; else cut the word.
            bool atSpace = fitEnd < para.size() && para[fitEnd] == ' ';
            // With 10 pixels a character and maxWidth 35, "aa bb" stops before the first b; the
            // space at 2 ends the line "aa", and "bb" follows. A space at begin itself is passed
            // over, as it would give an empty line.
            std::size_t end = atSpace                                                    ? fitEnd
                              : lastSpace != std::string_view::npos && lastSpace > begin ? lastSpace
                                                                                         : fitEnd;
            std::string_view piece = para.substr(begin, end - begin);
            lines.push_back({lineStart + begin, lineStart + end, MeasureLine(piece, px)});
            begin = end;
            while (begin < para.size() && para[begin] == ' ') ++begin;
            if (begin >= para.size()) break;
        }
        if (newline == std::string_view::npos) break;
        lineStart = newline + 1;
    }
    return lines;
}

// Asks stb directly, since Find would answer with the question mark's index for a character the
// face lacks.
bool Font::HasGlyph(char32_t cp) const {
    return !impl_->data.empty() && stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) != 0;
}

Font::GlyphBitmap Font::Rasterize(char32_t cp, float px) const {
    GlyphBitmap out;
    if (impl_->data.empty()) return out;
    float scale = impl_->Scale(px);
    int glyph = impl_->Find(cp).index;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    out.w = x1 - x0;
    out.h = y1 - y0;
    out.xoff = x0;
    out.yoff = y0;
    // A space has an empty box but still has an advance, so this is a normal result, not an error.
    if (out.w <= 0 || out.h <= 0) {
        out.w = out.h = 0;
        return out;
    }
    out.pixels.assign(static_cast<std::size_t>(out.w) * out.h, 0);
    stbtt_MakeGlyphBitmap(&impl_->info, out.pixels.data(), out.w, out.h, out.w, scale, scale,
                          glyph);
    return out;
}

}  // namespace rw
