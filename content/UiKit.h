// The game's interface look in one place: the neon palette and the builders every screen uses for
// panels, buttons, labels and icons. Sizes are reference units of the 1080x1920 screen.
#pragma once

#include <string>

#include "platform/Scene.h"
#include "platform/ui/Widgets.h"

namespace rw::ui_kit {

inline constexpr Color kCyan{0.1f, 1.0f, 1.0f, 1};
inline constexpr Color kMagenta{1.0f, 0.25f, 0.85f, 1};
inline constexpr Color kYellow{1.0f, 0.85f, 0.2f, 1};
inline constexpr Color kGreen{0.3f, 1.0f, 0.5f, 1};
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kSoftWhite{0.85f, 0.9f, 1.0f, 1};
inline constexpr Color kDimText{0.6f, 0.65f, 0.8f, 1};
inline constexpr Color kPanelFill{0.02f, 0.02f, 0.09f, 0.82f};
inline constexpr Color kButtonFill{0.03f, 0.03f, 0.12f, 0.9f};
inline constexpr Color kBackdrop{0, 0, 0.02f, 0.55f};

// The desktop builds have a keyboard to name in the hints; the browser build is for phones.
#if defined(__EMSCRIPTEN__)
inline constexpr bool kKeyHints = false;
#else
inline constexpr bool kKeyHints = true;
#endif

// An empty element placed in its parent (a group that lays out its children).
GameObject& Box(Scene& scene, const std::string& name, GameObject& parent, Vec2 anchor, Vec2 center,
                Vec2 size);
// A group stretched over its parent.
GameObject& Layer(Scene& scene, const std::string& name, GameObject* parent);

// A dark translucent panel with a glowing outline in the accent colour.
Image& Panel(GameObject& object, Color accent, float corner = 36);
// A screen-wide dim layer that also keeps taps from reaching what is behind it.
GameObject& Backdrop(Scene& scene, GameObject& parent, Color color = kBackdrop);

Text& Label(Scene& scene, const std::string& name, GameObject& parent, const std::string& text,
            Vec2 anchor, Vec2 center, Vec2 size, float fontSize, Color color = kWhite);
// Text filling the object it is put on.
Text& TextOn(GameObject& object, const std::string& text, float fontSize, Color color = kWhite);

// A neon button bound to "Class.Operation", with a centred caption.
Button& NeonButton(Scene& scene, const std::string& name, GameObject& parent,
                   const std::string& caption, Vec2 anchor, Vec2 center, Vec2 size, Color accent,
                   const std::string& onClick, float fontSize = 64);
// A round button with a symbol in it and a small caption under it.
Button& RoundButton(Scene& scene, const std::string& name, GameObject& parent,
                    const std::string& symbol, const std::string& caption, Vec2 anchor, Vec2 center,
                    float diameter, Color accent, const std::string& onClick);

// A gold coin: a disc with a bright rim.
GameObject& CoinIcon(Scene& scene, const std::string& name, GameObject& parent, Vec2 anchor,
                     Vec2 center, float diameter);
// Two bars: the pause sign.
void PauseIcon(Scene& scene, GameObject& parent, float height, Color color);

}  // namespace rw::ui_kit
