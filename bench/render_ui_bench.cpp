// The interface renderer's CPU side for a typical screen at 540x960 (a shop: 40 shapes, 20
// texts, a glowing title, a wrapped description, a clipped list): laying out the text and
// building the instance stream and its batches, with the glyph atlas warm. No GL is needed.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/render/gl/UiRenderer.h"
#include "platform/ui/DrawList.h"

namespace rw {
namespace {

// Commands are appended by two lambdas that return a reference to the new shape or text, so the
// caller can set further fields on it. Each reference is done with before the next command is
// appended, so growth of the list cannot leave one dangling; keep to that when adding items.
DrawList TypicalScreen() {
    DrawList list;
    list.width = 540;
    list.height = 960;
    // Captured by reference and copied into each command as it is appended: assigning to it
    // changes the clip of later commands and leaves earlier ones alone.
    Rect clip;
    auto shape = [&](Rect r, Color c, ImageShape kind = ImageShape::Rect) -> DrawShape& {
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = DrawCommand::Kind::Shape;
        cmd.shape.rect = r;
        cmd.shape.color = c;
        cmd.shape.shape = kind;
        cmd.clip = clip;
        return cmd.shape;
    };
    auto text = [&](Rect r, std::string s, float size) -> DrawText& {
        DrawCommand& cmd = list.commands.emplace_back();
        cmd.kind = DrawCommand::Kind::Text;
        cmd.text.rect = r;
        cmd.text.text = std::move(s);
        cmd.text.fontSize = size;
        cmd.clip = clip;
        return cmd.text;
    };
    const Color cyan{0.1f, 0.95f, 1, 1}, panel{0.02f, 0.02f, 0.08f, 0.6f};
    // Returns the shape it was given, so a caller can still override a value, as the tabs below do
    // with the glow.
    auto neon = [&](DrawShape& s) -> DrawShape& {
        s.cornerRadius = 12;
        s.outlineWidth = 2;
        s.outlineColor = cyan;
        s.glow = 10;
        s.glowColor = {0.1f, 0.95f, 1, 0.8f};
        return s;
    };

    DrawText& title = text({0, 20, 540, 90}, "SHOP", 64);
    title.glow = 14;
    title.glowColor = {1, 0.2f, 0.85f, 0.9f};
    neon(shape({20, 120, 500, 120}, panel));
    text({40, 130, 460, 100},
         "Spend the coins you roll over on new balls and trails. Each one changes how the run "
         "looks, never how it plays.",
         18)
        .wrap = true;
    shape({30, 260, 200, 40}, {0.1f, 0.1f, 0.2f, 0.9f}).cornerRadius = 20;
    text({40, 260, 180, 40}, "Coins 12,480", 20);

    // The clip runs from y 320 to 800. The last row starts at 330 + 60 * 7 = 750 and is 52 high,
    // so its bottom edge at 802 falls just outside and the clip has something to cut.
    clip = {20, 320, 500, 480};
    // Each row adds four shapes and two texts, so 32 of the screen's 40 shapes come from this
    // loop.
    for (int k = 0; k < 8; ++k) {
        const float y = 330.0f + 60 * static_cast<float>(k);
        neon(shape({30, y, 480, 52}, panel));
        shape({40, y + 6, 40, 40}, {1, 0.6f, 0.1f, 1}, ImageShape::Circle);
        shape({70, y + 4, 14, 14}, {0.2f, 1, 0.45f, 1}, ImageShape::Circle);  // "new"
        text({90, y, 260, 52}, "Ball " + std::to_string(k + 1), 22).align = HAlign::Left;
        DrawShape& price = shape({380, y + 8, 120, 36}, cyan);
        price.cornerRadius = 18;
        text({380, y + 8, 120, 36}, std::to_string(250 * (k + 1)) + " ▶", 18);
    }
    // Without this the tabs, which start at y 820, would carry a clip that ends at 800.
    clip = {};

    for (int k = 0; k < 3; ++k) {
        const float x = 30.0f + 170 * static_cast<float>(k);
        DrawShape& tab = neon(shape({x, 820, 140, 56}, panel));
        tab.glow = k == 0 ? 16.0f : 0.0f;
        text({x, 820, 140, 56}, k == 0 ? "Balls" : k == 1 ? "Trails" : "Extras", 20);
    }
    DrawShape& back = shape({20, 900, 50, 50}, cyan, ImageShape::TriangleUp);
    back.rotation = 270;
    DrawShape& progress = shape({100, 915, 340, 20}, cyan);
    progress.cornerRadius = 10;
    progress.fillMethod = FillMethod::Horizontal;
    progress.fillAmount = 0.62f;
    DrawShape& timer = shape({470, 900, 50, 50}, {1, 0.85f, 0.2f, 1}, ImageShape::Circle);
    timer.fillMethod = FillMethod::Radial;
    timer.fillAmount = 0.4f;
    return list;
}

void BM_UiPrepareTypicalScreen(benchmark::State& state) {
    const DrawList list = TypicalScreen();
    UiRenderer ui;
    ui.Prepare(list);  // glyphs rasterised before timing
    for (auto _ : state) ui.Prepare(list);
    int shapes = 0, texts = 0;
    // The conditional yields the chosen variable itself, so the increment lands on it; whatever is
    // not a Shape counts as a text.
    for (const DrawCommand& c : list.commands)
        ++(c.kind == DrawCommand::Kind::Shape ? shapes : texts);
    state.counters["shapes"] = shapes;
    state.counters["texts"] = texts;
    state.counters["draws"] = ui.stats().drawCalls;
    state.counters["quads"] = ui.stats().quads;
}
BENCHMARK(BM_UiPrepareTypicalScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rw
