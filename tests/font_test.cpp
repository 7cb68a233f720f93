/*
 * Checks UTF-8 stepping and the built-in fonts through their public calls. The UTF-8 test encodes
 * code points into one string, walks it forward and back, then walks malformed bytes. The font
 * tests compare measured widths with each other rather than with fixed pixel values, and the
 * line-breaking test reuses a measured word as its line width. The last test loads bytes that are
 * no font and expects a refusal with a reason.
 */
#include <gtest/gtest.h>

#include "platform/ui/Font.h"

namespace rw {
namespace {

TEST(Utf8, DecodesEncodesAndSurvivesBadBytes) {
    std::string s;
    for (char32_t cp : {U'a', U'ı', U'€', U'😀'}) AppendUtf8(s, cp);
    std::size_t pos = 0;
    std::vector<char32_t> back;
    while (pos < s.size()) back.push_back(NextCodePoint(s, pos));
    EXPECT_EQ(back, (std::vector<char32_t>{U'a', U'ı', U'€', U'😀'}));
    // The string is 1 + 2 + 3 + 4 = 10 bytes, so stepping back from the end lands on byte 6, where
    // the four-byte character starts.
    EXPECT_EQ(PreviousCodePointStart(s, s.size()), s.size() - 4);
    EXPECT_EQ(PreviousCodePointStart(s, 3), 1u);  // before the euro sign: the dotless i

    // A lone continuation byte and a sequence cut short each read as one replacement character.
    std::string bad = "\x80x\xE2\x82";
    pos = 0;
    std::vector<char32_t> got;
    while (pos < bad.size()) got.push_back(NextCodePoint(bad, pos));
    EXPECT_EQ(got, (std::vector<char32_t>{0xFFFD, U'x', 0xFFFD, 0xFFFD}));
}

TEST(Font, BuiltinFacesMeasureAndCoverTurkish) {
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        const Font& font = Font::Builtin(style);
        EXPECT_TRUE(font.HasGlyph(U'ı'));
        EXPECT_TRUE(font.HasGlyph(U'ş'));
        EXPECT_TRUE(font.HasGlyph(U'▶'));
        // Descent is signed and lies below the baseline, so subtracting it adds its depth: the two
        // together span the requested size.
        EXPECT_NEAR(font.Ascent(100) - font.Descent(100), 100, 0.01);
        float w = font.MeasureLine("Rollway", 100);
        EXPECT_GT(w, 250);
        EXPECT_NEAR(font.MeasureLine("Rollway", 50), w / 2, 0.5);
        Font::GlyphBitmap g = font.Rasterize(U'W', 64);
        EXPECT_GT(g.w, 20);
        EXPECT_EQ(g.pixels.size(), static_cast<std::size_t>(g.w * g.h));
        EXPECT_EQ(font.Rasterize(U' ', 64).w, 0);
    }
}

TEST(Font, BreaksAtSpacesAndInsideLongWords) {
    const Font& font = Font::Builtin(FontStyle::Regular);
    float word = font.MeasureLine("tilt", 40);
    auto lines = font.BreakLines("tilt tilt tilt", 40, font.MeasureLine("tilt tilt", 40) + 1);
    ASSERT_EQ(lines.size(), 2u);
    std::string_view text = "tilt tilt tilt";
    // The space at the break belongs to neither line.
    EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "tilt tilt");
    EXPECT_EQ(text.substr(lines[1].begin, lines[1].end - lines[1].begin), "tilt");

    // Width 0 means no wrapping by width: the newline alone makes the second line.
    auto forced = font.BreakLines("one\ntwo", 40, 0);
    EXPECT_EQ(forced.size(), 2u);
    // A word wider than the line is cut; every line keeps at least one character.
    auto cut = font.BreakLines("sensitivity", 40, word);
    EXPECT_GT(cut.size(), 1u);
    for (const auto& l : cut) EXPECT_LE(l.width, word + 0.01f);
    EXPECT_EQ(font.BreakLines("", 40, 100).size(), 1u);

    // A long paragraph breaks into lines that cover it end to end, each within the width.
    std::string longText;
    for (int k = 0; k < 2000; ++k) longText += "roll ";
    auto many = font.BreakLines(longText, 40, word * 10);
    EXPECT_GT(many.size(), 150u);
    for (std::size_t k = 0; k < many.size(); ++k) {
        EXPECT_LE(many[k].width, word * 10 + 0.01f);
        if (k > 0) {
            EXPECT_LE(many[k - 1].end, many[k].begin);
        }
    }
    EXPECT_EQ(many.back().end, longText.size());
}

TEST(Font, RejectsWhatIsNotAFont) {
    Font f;
    std::string error;
    EXPECT_FALSE(f.Load({1, 2, 3}, error));
    EXPECT_FALSE(error.empty());
    // A font that failed to load still measures, as 0.
    EXPECT_EQ(f.MeasureLine("abc", 20), 0);
}

}  // namespace
}  // namespace rw
