// What the interface asks a renderer to draw this frame, in pixels of the window (y down), in
// order: later commands cover earlier ones.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Widgets.h"

namespace rw {

struct DrawShape {
    Rect rect;  // pixels
    Color color;
    ImageShape shape = ImageShape::Rect;
    float rotation = 0;      // degrees clockwise
    float cornerRadius = 0;  // pixels
    float outlineWidth = 0;  // pixels; 0: none
    Color outlineColor;
    float glow = 0;  // pixels; 0: none
    Color glowColor;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
};

struct DrawText {
    Rect rect;            // pixels: the text is aligned inside it
    std::string text;     // UTF-8
    float fontSize = 24;  // pixels: the height of a line
    Color color;
    FontStyle style = FontStyle::Bold;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = false;
    float glow = 0;  // pixels
    Color glowColor;
    // A caret after this many bytes of text, or -1 for none.
    int caret = -1;
};

struct DrawCommand {
    enum class Kind { Shape, Text } kind = Kind::Shape;
    DrawShape shape;
    DrawText text;
    // Pixels outside this rectangle are not drawn (w = 0: no clip).
    Rect clip;
};

struct DrawList {
    int width = 0, height = 0;  // the window in pixels
    std::vector<DrawCommand> commands;
    void Clear() { commands.clear(); }
};

}  // namespace rw
