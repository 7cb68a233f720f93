/*
 * Builds interface elements from scene objects and widget components. The placed builders start
 * from Box, which creates and positions one child object; Panel and TextOn then dress an object
 * with an image or a text, and the two button builders combine them. Nothing is cached here: a
 * call adds new objects or components, and most builders return a reference so the caller can
 * adjust the result.
 */
#include "content/UiKit.h"

#include "platform/GameObject.h"

namespace rw::ui_kit {

GameObject& Box(Scene& scene, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 center,
                Vec2 size) {
    GameObject& o = scene.CreateObject(name, &parent.transform());
    o.AddComponent<UiRect>().Place(anchor, center, size);
    return o;
}

GameObject& Layer(Scene& scene, const std::string& name, GameObject* parent) {
    // A null parent is accepted here, unlike in Box, and gives an object created without a parent
    // transform.
    GameObject& o = scene.CreateObject(name, parent ? &parent->transform() : nullptr);
    o.AddComponent<UiRect>().Stretch();
    return o;
}

// The accent colours only the outline and the glow. The fill is a shared constant, which callers
// may replace through the returned image, as both button builders do.
Image& Panel(GameObject& object, Color accent, float corner) {
    Image& image = object.AddComponent<Image>();
    image.color = kPanelFill;
    image.cornerRadius = corner;
    image.outlineWidth = 5;
    image.outlineColor = accent;
    image.glow = 26;
    image.glowColor = WithAlpha(accent, 0.55f);
    return image;
}

GameObject& Backdrop(Scene& scene, GameObject& parent, Color color) {
    GameObject& o = Layer(scene, "Backdrop", &parent);
    Image& image = o.AddComponent<Image>();
    image.color = color;
    return o;
}

Text& TextOn(GameObject& object, const std::string& text, float fontSize, Color color) {
    Text& t = object.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

Text& Label(Scene& scene, const std::string& name, GameObject& parent, const std::string& text,
            Vec2 anchor, Vec2 center, Vec2 size, float fontSize, Color color) {
    return TextOn(Box(scene, name, parent, anchor, center, size), text, fontSize, color);
}

Button& NeonButton(Scene& scene, const std::string& name, GameObject& parent,
                   const std::string& caption, Vec2 anchor, Vec2 center, Vec2 size, Color accent,
                   const std::string& onClick, float fontSize) {
    GameObject& o = Box(scene, name, parent, anchor, center, size);
    // The corner radius follows the height, so a button 100 units high gets corners of 30.
    Image& look = Panel(o, accent, size.y * 0.3f);
    // Has to come after Panel, which sets its own fill.
    look.color = kButtonFill;
    Button& b = o.AddComponent<Button>();
    b.onClick = onClick;
    // An empty caption creates no child object at all.
    if (!caption.empty()) {
        GameObject& c = scene.CreateObject("Caption", &o.transform());
        Text& t = TextOn(c, caption, fontSize, kWhite);
        t.glow = fontSize * 0.25f;
        t.glowColor = WithAlpha(accent, 0.8f);
    }
    return b;
}

Button& RoundButton(Scene& scene, const std::string& name, GameObject& parent,
                    const std::string& symbol, const std::string& caption, Vec2 anchor, Vec2 center,
                    float diameter, Color accent, const std::string& onClick) {
    GameObject& o = Box(scene, name, parent, anchor, center, {diameter, diameter});
    Image& look = Panel(o, accent);
    look.shape = ImageShape::Circle;
    look.color = kButtonFill;
    Button& b = o.AddComponent<Button>();
    b.onClick = onClick;
    // Symbol and glow scale with the button: a diameter of 120 gives a font size of 60 and a glow
    // of 14.4.
    if (!symbol.empty()) {
        Text& t =
            TextOn(scene.CreateObject("Symbol", &o.transform()), symbol, diameter * 0.5f, kWhite);
        t.glow = diameter * 0.12f;
        t.glowColor = WithAlpha(accent, 0.9f);
    }
    // The caption box is twice the button's width, so its text may run past the sides: 240 by 50
    // units for a diameter of 120.
    if (!caption.empty())
        Label(scene, "Caption", o, caption, {0.5f, 1}, {0, 40}, {diameter * 2, 50}, 34, kSoftWhite);
    return b;
}

GameObject& CoinIcon(Scene& scene, const std::string& name, GameObject& parent, Vec2 anchor,
                     Vec2 center, float diameter) {
    GameObject& o = Box(scene, name, parent, anchor, center, {diameter, diameter});
    Image& disc = o.AddComponent<Image>();
    disc.shape = ImageShape::Circle;
    // White tint over a gold picture: a tint's alpha hides the whole coin, rim and glow too.
    disc.picture = kYellow;
    disc.color = kWhite;
    // Rim and glow are shares of the diameter: a coin of 100 gets a rim of 14 and a glow of 25.
    disc.outlineWidth = diameter * 0.14f;
    disc.outlineColor = {1, 0.97f, 0.7f, 1};
    disc.glow = diameter * 0.25f;
    disc.glowColor = WithAlpha(kYellow, 0.5f);
    disc.raycastTarget = false;
    return o;
}

void PauseIcon(Scene& scene, GameObject& parent, float height, Color color) {
    // Everything scales with the height. At 100 the bars are centred at -20 and 20 and are 22
    // wide, so they cover -31 to -9 and 9 to 31 and leave a gap of 18.
    for (float x : {-0.2f, 0.2f}) {
        GameObject& bar =
            Box(scene, "Bar", parent, {0.5f, 0.5f}, {x * height, 0}, {height * 0.22f, height});
        Image& image = bar.AddComponent<Image>();
        image.color = color;
        image.cornerRadius = height * 0.06f;
        image.raycastTarget = false;
    }
}

}  // namespace rw::ui_kit
