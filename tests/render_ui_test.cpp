// The interface renderer on a real GL (Mesa under SDL's offscreen driver): a golden image of a
// screen of widgets over a painted background, the same picture from the ES flavour, bad input,
// batching, the GL state it hands back without asking for any, and a glyph atlas that runs full.
// Without a GL context the tests are skipped with the reason.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/render/gl/Gl.h"
#include "platform/render/gl/ImageFile.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/ui/DrawList.h"
#include "tests/support/GlCalls.h"
#include "tests/support/GlTest.h"

namespace rw {
namespace {

// Draws hand-built command lists through the UI renderer into an offscreen framebuffer and judges
// the outcome by the pixels read back, the renderer's own counters and the GL state left behind.
// The fixture opens a context, then the renderer, then the target, and lets them go in the
// opposite order. Each picture starts from the same painted background, whose framebuffer stays
// bound for the renderer, and is read back top row first, as the draw lists count y. One widget
// screen serves the golden, state and atlas tests, so changing it touches all of them.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// An 8-bit framebuffer standing in for the window, with the 3D frame painted as colour bands.
class Target {
public:
    // Needs a current GL context, and the destructor needs that same context still current. The
    // new framebuffer is left bound.
    Target(int w, int h) : width_(w), height_(h) {
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    }
    ~Target() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &color_);
    }
    // A dark sky with bright stripes behind the panel, so its translucency shows.
    void PaintBackground() {
        // The binding outlives this call, and the fixture's Draw relies on it: it binds nothing
        // itself before handing over to the renderer.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glViewport(0, 0, width_, height_);
        // glClear obeys the scissor test, so with a box left enabled the sky would be cleared only
        // inside it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.04f, 0.02f, 0.10f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        const float stripes[3][3] = {{0.75f, 0.1f, 0.55f}, {0.05f, 0.6f, 0.6f}, {0.9f, 0.5f, 0.1f}};
        // At a width of 540 this gives 12 stripes of 45, each of the three colours four times.
        for (int k = 0; k * 45 < width_; ++k) {
            const float* c = stripes[k % 3];
            // GL counts y from the bottom, draw lists from the top. With a height of 960 the box
            // starts at 530 and ends at 830 from the bottom, which is rows 130 to 430 from the
            // top, so the panel at 140 to 410 lies wholly over the stripes.
            glScissor(k * 45, height_ - 430, 45, 300);
            glClearColor(c[0], c[1], c[2], 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Left on, the test would confine later drawing to the last stripe.
        glDisable(GL_SCISSOR_TEST);
    }
    PixelImage Read() const {
        PixelImage image;
        image.width = width_;
        image.height = height_;
        image.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
        std::vector<std::uint8_t> rows(image.rgba.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        // Rows must come tightly packed, because the copy below steps by exactly width times 4
        // bytes. An alignment of 8 left by other code would pad the rows of an odd width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        const std::size_t stride = static_cast<std::size_t>(width_) * 4;
        // Turns the image over: glReadPixels delivers the bottom row first, so at 960 rows its row
        // 0 becomes row 959. Pixel checks can then use draw list coordinates.
        for (int y = 0; y < height_; ++y)
            std::copy_n(
                rows.begin() + static_cast<std::ptrdiff_t>(y * stride), stride,
                image.rgba.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * stride));
        return image;
    }

private:
    int width_, height_;
    GLuint fbo_ = 0, color_ = 0;
};

// Owns the context, renderer and target of one test. When the context can't be opened, the skip
// raised inside SetUp keeps the test body from running.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(GlFlavor::Desktop); }
    // The target and renderer go while their context is still there, since freeing GL objects
    // needs it. Everything tolerates being empty, because Open calls this before it builds and the
    // test framework calls it again at the end.
    void TearDown() override {
        target.reset();
        if (ui) ui->Shutdown();
        ui.reset();
        context.reset();
    }
    // Starts from nothing each time, so a test body may call it again to change the flavour or the
    // atlas limit. The context's own 64 by 64 surface can stay small because the pictures go to
    // the target.
    void Open(GlFlavor flavor, int maxAtlas = 2048) {
        TearDown();
        std::string why;
        context = gl_test::GlContext::Open(flavor, 64, 64, why);
        if (!context) GTEST_SKIP() << why;
        ui = std::make_unique<UiRenderer>(maxAtlas);
        ASSERT_TRUE(ui->Init(flavor, why)) << why;
        target = std::make_unique<Target>(kWidth, kHeight);
    }
    // The background is repainted each time, so two draws of one list can be compared without the
    // first showing through the second.
    PixelImage Draw(const DrawList& list) {
        target->PaintBackground();
        ui->Draw(list);
        return target->Read();
    }

    // Members are destroyed in reverse order of declaration, so the context must stay first to go
    // last.
    std::unique_ptr<gl_test::GlContext> context;
    std::unique_ptr<UiRenderer> ui;
    std::unique_ptr<Target> target;
};

// ---- A screen of widgets ----------------------------------------------------------------------

const Color kCyan{0.1f, 0.95f, 1, 1};
const Color kMagenta{1, 0.2f, 0.85f, 1};
const Color kWhite{1, 1, 1, 1};
// Zero alpha in the fill leaves just the outline and glow to see, which makes hollow buttons and
// rings.
const Color kClear{0, 0, 0, 0};
const Color kPanel{0.02f, 0.02f, 0.08f, 0.6f};

// Appends commands and hands back a reference for setting the rarer fields. Finish with that
// reference before the next Shape or Text call, since growing the list may move the commands.
class ListBuilder {
public:
    ListBuilder(int w, int h) {
        list.width = w;
        list.height = h;
    }
    DrawShape& Shape(Rect r, Color c, ImageShape shape = ImageShape::Rect) {
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = DrawCommand::Kind::Shape;
        cmd.shape.rect = r;
        cmd.shape.color = c;
        cmd.shape.shape = shape;
        // The clip is copied at this moment: changing it later affects the commands added
        // afterwards, not this one.
        cmd.clip = clip;
        return cmd.shape;
    }
    DrawText& Text(Rect r, std::string s, float size, Color c, FontStyle style = FontStyle::Bold,
                   HAlign align = HAlign::Center, VAlign valign = VAlign::Middle) {
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = DrawCommand::Kind::Text;
        cmd.text.rect = r;
        cmd.text.text = std::move(s);
        cmd.text.fontSize = size;
        cmd.text.color = c;
        cmd.text.style = style;
        cmd.text.align = align;
        cmd.text.valign = valign;
        cmd.clip = clip;
        return cmd.text;
    }
    DrawList list;
    // The default rectangle means no clip, so assigning {} ends a clipped stretch.
    Rect clip;
};

// Leaves the fill alone. The glow takes the outline's colour but a fixed alpha of 0.85, whatever
// alpha c has.
void Neon(DrawShape& s, Color c, float outline, float glow) {
    s.outlineWidth = outline;
    s.outlineColor = c;
    s.glow = glow;
    s.glowColor = {c.r, c.g, c.b, 0.85f};
}

// Any visible change here needs a new ui_widgets golden image, and moving the clipped disc among
// the other commands can change the number of draw calls the golden test expects.
DrawList WidgetScreen() {
    ListBuilder b(kWidth, kHeight);
    DrawText& title =
        b.Text({0, 18, 540, 100}, "ROLLWAY", 76, {1, 0.88f, 0.98f, 1}, FontStyle::Bold);
    title.glow = 18;
    title.glowColor = {1, 0.15f, 0.8f, 0.95f};

    DrawShape& panel = b.Shape({36, 140, 468, 270}, kPanel);
    panel.cornerRadius = 26;
    Neon(panel, kCyan, 3, 22);
    DrawText& story = b.Text({64, 164, 412, 130},
                             "Roll through the neon night. Collect coins, dodge the mines and "
                             "switch lanes before the track turns away.",
                             22, kWhite, FontStyle::Regular, HAlign::Left, VAlign::Top);
    story.wrap = true;
    b.Text({64, 296, 412, 44}, "ı ğ ş İ ▶ ✓ ♪ ⚙ ◀", 30, kCyan, FontStyle::Bold);
    // The one text here set to the right and bottom. AV and To are pairs that fonts commonly kern.
    b.Text({64, 350, 412, 40}, "Işık hızında koş · AV To", 14, {0.8f, 0.85f, 1, 1},
           FontStyle::Regular, HAlign::Right, VAlign::Bottom);

    DrawShape& ball = b.Shape({40, 440, 100, 100}, {1, 0.55f, 0.1f, 1}, ImageShape::Circle);
    Neon(ball, {1, 0.9f, 0.6f, 1}, 4, 14);
    DrawShape& play = b.Shape({190, 440, 100, 100}, {0.2f, 1, 0.45f, 1}, ImageShape::TriangleUp);
    play.rotation = 90;
    play.glow = 16;
    play.glowColor = {0.2f, 1, 0.45f, 0.8f};
    DrawShape& button = b.Shape({334, 452, 170, 76}, kClear);
    // Half of the height of 76, so the ends are full half circles. The bars below do the same with
    // 13 of 26.
    button.cornerRadius = 38;
    Neon(button, kMagenta, 4, 18);
    b.Text({334, 452, 170, 76}, "PLAY ▶", 32, kWhite);

    for (int k = 0; k < 2; ++k) {
        const float y = 580 + 50 * k, amount = k == 0 ? 0.3f : 0.75f;
        const Color c = k == 0 ? kCyan : kMagenta;
        DrawShape& track = b.Shape({40, y, 330, 26}, {0.06f, 0.06f, 0.16f, 0.9f});
        track.cornerRadius = 13;
        track.outlineWidth = 2;
        track.outlineColor = {0.3f, 0.35f, 0.6f, 1};
        // The bar keeps the track's whole rectangle and is cut by its fill amount: 0.3 of 330 is
        // 99 units, 0.75 is 247.5. It is added after the track so that it lies on top.
        DrawShape& bar = b.Shape({40, y, 330, 26}, c);
        bar.cornerRadius = 13;
        bar.glow = 10;
        bar.glowColor = {c.r, c.g, c.b, 0.8f};
        bar.fillMethod = FillMethod::Horizontal;
        bar.fillAmount = amount;
        // The box is 40 high and starts 7 above the bar, so both have their middle at y + 13 and
        // the number stands level with the bar.
        b.Text({384, y - 7, 120, 40}, k == 0 ? "30%" : "75%", 24, c, FontStyle::Bold, HAlign::Left);
    }

    // Radial fills: a pie and a neon ring at each amount.
    const float radial[4] = {0.3f, 0.75f, 0.75f, 0.3f};
    for (int k = 0; k < 4; ++k) {
        const bool ring = k % 2 == 1;
        // Even k gives a pie and odd k a ring. With the amounts above, the pies show 0.3 and 0.75
        // and the rings 0.75 and 0.3.
        DrawShape& dial = b.Shape({40.0f + 110 * k, 690, 90, 90},
                                  ring ? kClear : Color{1, 0.85f, 0.2f, 1}, ImageShape::Circle);
        dial.fillMethod = FillMethod::Radial;
        dial.fillAmount = radial[k];
        if (ring) Neon(dial, kCyan, 7, 12);
    }
    DrawShape& tank = b.Shape({482, 680, 22, 110}, {0.2f, 1, 0.45f, 1});
    tank.cornerRadius = 6;
    tank.fillMethod = FillMethod::Vertical;
    tank.fillAmount = 0.5f;

    // A text field with its caret after the last letter.
    DrawShape& field = b.Shape({40, 812, 270, 52}, {0.02f, 0.02f, 0.06f, 0.85f});
    field.cornerRadius = 8;
    Neon(field, kCyan, 2, 8);
    DrawText& name = b.Text({54, 812, 246, 52}, "Oyuncu ğİ", 26, kWhite, FontStyle::Regular,
                            HAlign::Left, VAlign::Middle);
    // The caret is a byte offset, not a count of letters: these nine characters take 11 bytes, as
    // the last two need two each in UTF-8.
    name.caret = static_cast<int>(name.text.size());

    // A glowing disc cut by a clip rectangle along its bottom and right.
    b.clip = {340, 800, 130, 100};
    // The disc reaches to x 500 and y 960, while the clip ends at 470 and 900.
    DrawShape& cut = b.Shape({350, 810, 150, 150}, {0.5f, 0.1f, 0.9f, 0.8f}, ImageShape::Circle);
    Neon(cut, kMagenta, 3, 14);
    // The footer must be unclipped again, which makes it the third run.
    b.clip = {};

    b.Text({0, 906, 540, 40}, "Best 12,480   Coins 327", 18, {0.75f, 0.8f, 1, 1}, FontStyle::Bold);
    return b.list;
}

// ---- Golden images ----------------------------------------------------------------------------

constexpr gl_test::Tolerance kTolerance{1.0, 0.003};

void ExpectSame(const PixelImage& actual, const PixelImage& expected, const std::string& what) {
    gl_test::ExpectSame(actual, expected, what, kTolerance);
}

void ExpectMatchesGolden(const PixelImage& actual, const std::string& name) {
    gl_test::ExpectMatchesGolden(actual, name, kTolerance);
}

using UiRenderGolden = UiFixture;

TEST_F(UiRenderGolden, NeonWidgets) {
    const PixelImage image = Draw(WidgetScreen());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One run holds everything before the disc, one the clipped disc and one the footer.
    EXPECT_EQ(ui->stats().drawCalls, 3) << "the clip splits the screen into three runs";
    ExpectMatchesGolden(image, "ui_widgets");
}

// The web's GL: the same shaders behind the other version line give the same picture.
TEST_F(UiRenderGolden, GlesDrawsLikeDesktopGl) {
    Open(GlFlavor::Es);
    // A skip inside Open returns from Open alone, so the test body has to stop by itself.
    if (!ui) return;
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Finding the prefix at position 0 means the version starts with it. Without this check a
    // desktop context would match the golden image and prove nothing about ES.
    ASSERT_EQ(version.rfind("OpenGL ES", 0), 0u) << "not an ES context: " << version;
    ExpectMatchesGolden(Draw(WidgetScreen()), "ui_widgets");
}

// ---- Faults, batching, state ------------------------------------------------------------------

std::array<int, 3> PixelAt(const PixelImage& image, int x, int y) {
    // Coordinates must lie inside the image, with y from the top. For 515, 915 in a width of 540
    // the offset is (915 * 540 + 515) * 4 = 1978460.
    const std::size_t p = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[p], image.rgba[p + 1], image.rgba[p + 2]};
}

using UiRenderFaults = UiFixture;

// Nonsense in every field draws nothing wrong, and the sound commands around it still draw.
TEST_F(UiRenderFaults, DegenerateInputDrawsWithoutErrors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ListBuilder b(kWidth, kHeight);
    b.Text({10, 10, 100, 40}, "", 24, kWhite).caret = 0;
    b.Text({10, 10, 100, 40}, "abc", 24, kWhite).caret = 1000;
    b.Text({10, 10, 100, 40}, "ığ", 24, kWhite).caret = 1;  // inside a code point
    // FF never occurs in UTF-8, C3 wants a continuation byte but gets a space, and E2 82 is a
    // three-byte sequence cut off by the end of the string.
    b.Text({10, 10, 100, 40}, "\xFF\xC3 bad bytes \xE2\x82", 24, kWhite);
    b.Text({10, 60, 200, 40}, "\U0001F600 \uE000 \U0010FFFF", 24, kWhite);  // not in the font
    b.Text({nan, 10, 100, 40}, "nan", 24, kWhite);
    b.Text({10, 10, 100, 40}, "size", nan, kWhite);
    b.Text({10, 10, 100, 40}, "size", 0, kWhite);
    b.Text({10, 10, 100, 40}, "size", -5, kWhite);
    // Wrapping to a width below zero, where no word can ever fit, must still come to an end.
    b.Text({10, 10, -100, -40}, "negative rect", 24, kWhite).wrap = true;
    b.Text({10, 10, 100, 40}, "color", 24, {nan, nan, nan, nan});
    DrawText& glowing = b.Text({10, 10, 100, 40}, "glow", 24, kWhite);
    glowing.glow = 1e9f;
    glowing.glowColor = kCyan;
    std::string endless;
    // Adds up to 40,000 characters, drawn once wrapped in a narrow box and once as a single line
    // far wider than the screen.
    for (int k = 0; k < 4000; ++k) endless += "word wörd ";
    b.Text({0, 0, 300, 900}, endless, 16, kWhite, FontStyle::Regular, HAlign::Left, VAlign::Top)
        .wrap = true;
    b.Text({0, 0, 540, 900}, endless, 16, kWhite);
    // Far larger than the atlas: an I across the middle of the screen.
    b.Text({0, 0, kWidth, kHeight}, "I", 2400, {0, 1, 0, 1});

    b.Shape({100, 100, 0, 0}, kWhite);
    b.Shape({100, 100, -50, 20}, kWhite);
    b.Shape({100, 100, nan, 20}, kWhite);
    b.Shape({inf, 100, 50, 20}, kWhite);
    // Covers the whole screen, but at an alpha of 0.01 it barely shifts the colours checked below.
    b.Shape({-1e30f, -1e30f, 2e30f, 2e30f}, {1, 1, 1, 0.01f});
    DrawShape& odd = b.Shape({100, 100, 50, 50}, kWhite, static_cast<ImageShape>(42));
    odd.cornerRadius = nan;
    odd.outlineWidth = -3;
    odd.glow = inf;
    odd.glowColor = kCyan;
    odd.rotation = nan;
    odd.fillMethod = FillMethod::Radial;
    odd.fillAmount = nan;  // fills nothing
    // These values are finite, so a check for NaN and infinity alone would let them through.
    DrawShape& wild = b.Shape({100, 100, 50, 50}, kWhite, ImageShape::TriangleUp);
    wild.cornerRadius = 1e9f;
    wild.outlineWidth = 1e9f;
    wild.outlineColor = kCyan;
    wild.rotation = 1e20f;
    wild.fillMethod = static_cast<FillMethod>(-7);
    // Each of the three bad clips guards an opaque white shape as large as the screen. If one were
    // ignored, the middle pixel would turn white and fail the check on its red.
    b.clip = {nan, 0, 10, 10};
    b.Shape({0, 0, 540, 960}, kWhite);
    b.clip = {0, 0, -10, 10};
    b.Shape({0, 0, 540, 960}, kWhite);
    b.clip = {2000, 2000, 10, 10};
    b.Shape({0, 0, 540, 960}, kWhite);
    b.clip = {};
    // The one sound shape, drawn last.
    b.Shape({500, 900, 30, 30}, {1, 0, 0, 1});

    const PixelImage image = Draw(b.list);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(PixelAt(image, 515, 915), (std::array<int, 3>{255, 0, 0}));
    const auto middle = PixelAt(image, kWidth / 2, kHeight / 2);
    EXPECT_GT(middle[1], 200) << "the huge I is missing";
    EXPECT_LT(middle[0], 120);

    // No window at all.
    DrawList empty;
    ui->Draw(empty);
    empty.width = -5;
    empty.height = 100;
    // With real commands in the list, the zero quads below can come only from the impossible size.
    empty.commands = b.list.commands;
    ui->Draw(empty);
    EXPECT_EQ(ui->stats().quads, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

using UiRenderBatching = UiFixture;

// A busy screen is a handful of draws, one more run for each clip change, and a second frame of
// the same text uploads nothing.
TEST_F(UiRenderBatching, SixtyShapesAndTwentyTextsTakeFewDraws) {
    ListBuilder b(kWidth, kHeight);
    for (int k = 0; k < 60; ++k) {
        if (k == 30) b.clip = {0, 300, 540, 300};  // a scrolling list
        if (k == 40) b.clip = {};
        DrawShape& s =
            b.Shape({static_cast<float>(k % 6) * 90 + 5, static_cast<float>(k / 6) * 95, 80, 80},
                    kPanel, static_cast<ImageShape>(k % 3));
        Neon(s, kCyan, 2, 8);
        s.cornerRadius = 10;
        // 15 of the 60 shapes get a label, which with the five scores makes 20 texts and 80
        // commands. Text takes the rectangle by value, so it is copied before the list grows and s
        // may go stale.
        if (k % 4 == 0) b.Text(s.rect, "Item " + std::to_string(k), 20, kWhite);
    }
    for (int k = 0; k < 5; ++k)
        b.Text({0, 900.0f + k * 10, 540, 20}, "Score", 18, kWhite, FontStyle::Regular).glow = 6;
    ASSERT_EQ(b.list.commands.size(), 80u);
    Draw(b.list);
    // Kept as a copy because the second Draw sets the counters anew.
    const UiStats first = ui->stats();
    EXPECT_EQ(first.drawCalls, 3) << "before the clip, inside it, after it";
    // A lower bound: one quad for each shape and at least five visible characters in each label,
    // as in "Item 0". The scores come on top.
    EXPECT_GT(first.quads, 60 + 15 * 5);
    EXPECT_GE(first.atlasUploads, 1);
    Draw(b.list);
    EXPECT_EQ(ui->stats().atlasUploads, 0);
    // Equal quads show that the second frame saved its uploads without drawing less.
    EXPECT_EQ(ui->stats().quads, first.quads);
}

using UiRenderState = UiFixture;

// A steady frame asks the GL nothing, reads nothing back and sets no vertex state, whatever
// state it was given, with one run of commands or several; it hands back the state its header
// promises.
TEST_F(UiRenderState, AsksTheGlNothingAndHandsBackAKnownState) {
    ListBuilder clipped(kWidth, kHeight);
    for (int k = 0; k < 9; ++k) {
        if (k == 3) clipped.clip = {0, 300, 540, 300};
        if (k == 6) clipped.clip = {};
        Neon(clipped.Shape({static_cast<float>(k) * 60, static_cast<float>(k) * 100, 50, 50},
                           kPanel, ImageShape::Rect),
             kCyan, 2, 8);
        clipped.Text({0, static_cast<float>(k) * 100, 540, 40}, "Row", 20, kWhite);
    }
    const DrawList plain = WidgetScreen();
    // The cast gives both pointers one type, without which the braced list can't be deduced.
    for (const DrawList* list : {static_cast<const DrawList*>(&clipped.list), &plain}) {
        target->PaintBackground();
        // Sets state that the checks below must find replaced, such as a viewport that would
        // squeeze the picture into a corner.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glBlendFunc(GL_ONE, GL_ONE);
        glViewport(1, 2, 30, 40);
        glActiveTexture(GL_TEXTURE1);
        ui->Draw(*list);  // the text's glyphs go into the atlas
        gl_test::GlCallCounts counts;
        {
            // The counter lives just for this second draw, so neither the glyph uploads before it
            // nor the state queries in the checks below are counted.
            gl_test::GlCallCounter counter;
            ui->Draw(*list);
            counts = counter.counts();
        }
        const int runs = ui->stats().drawCalls;
        SCOPED_TRACE(std::to_string(runs) + " runs");
        EXPECT_EQ(counts.queries, 0);
        EXPECT_EQ(counts.readBacks, 0);
        // Holds the renderer's own statistic against the draws GL really received.
        EXPECT_EQ(counts.draws, runs);
        EXPECT_EQ(counts.attributePointers, 0);

        auto integer = [](GLenum name) {
            GLint v = 0;
            glGetIntegerv(name, &v);
            return v;
        };
        // The state handed back is a fixed one, not the caller's: depth test and culling were on
        // before the draws and must now be off.
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ(integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

using UiRenderAtlas = UiFixture;

// An atlas that runs full, even in the middle of a frame, is emptied and refilled: the text then
// looks exactly as from a fresh renderer.
TEST_F(UiRenderAtlas, RunningFullDrawsTheSameText) {
    Open(GlFlavor::Desktop, 512);
    if (!ui) return;
    const DrawList screen = WidgetScreen();
    // Drawn before the big alphabets, so the atlas has held nothing but this screen's glyphs.
    const PixelImage fresh = Draw(screen);
    // Each alphabet fits in the atlas alone, not both together.
    for (float size : {90.0f, 110.0f}) {
        ListBuilder crowd(kWidth, kHeight);
        crowd
            .Text({0, 0, kWidth, kHeight}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", size, kWhite,
                  FontStyle::Bold, HAlign::Left, VAlign::Top)
            .wrap = true;
        // The picture is dropped: these draws serve only to fill the atlas.
        Draw(crowd.list);
    }
    EXPECT_GE(ui->stats().atlasResets, 1);
    // The atlas must stay at its limit, so room can come only from emptying it.
    EXPECT_EQ(ui->stats().atlasSize, 512);
    // A glyph position kept from before the reset would show here as a wrong or broken letter.
    ExpectSame(Draw(screen), fresh, "ui_atlas_refilled");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace rw
