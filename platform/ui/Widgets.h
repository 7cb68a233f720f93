// The user interface's elements. Screens are object groups: an element is a component on a scene
// object, laid out by the object's UiRect inside its parent's rectangle, drawn in hierarchy order
// (parents before children, children in order) and hidden with its object. Sizes and positions are
// in reference units of a 1080x1920 portrait screen, y down; the interface system scales them to
// the window. Headless runs keep all the state and skip the drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/render/Components.h"

namespace rw {

class Behaviour;

// A rectangle in reference units (or pixels, where said), y down.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 center() const { return {x + w / 2, y + h / 2}; }
    bool operator==(const Rect&) const = default;
};

// The reference screen every layout is written for.
inline constexpr float kReferenceWidth = 1080;
inline constexpr float kReferenceHeight = 1920;

// Where an element sits in its parent: corners at anchorMin / anchorMax (fractions of the parent's
// rectangle, 0,0 top-left), moved by offsetMin / offsetMax (reference units). Equal anchors make a
// fixed-size element; anchors 0,0 and 1,1 stretch it over the parent. An object without a UiRect
// covers its parent's rectangle; a root covers the screen.
class UiRect : public Component {
public:
    Vec2 anchorMin{0, 0}, anchorMax{1, 1};
    Vec2 offsetMin{0, 0}, offsetMax{0, 0};

    // A size x size element whose centre sits at `center`, relative to the parent's anchor point
    // `anchor` (fractions of the parent).
    void Place(Vec2 anchor, Vec2 center, Vec2 size);
    // Stretched over the parent with margins (left, top, right, bottom).
    void Stretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    // The rectangle inside a parent rectangle.
    Rect Resolve(const Rect& parent) const;
};

// Marks a root of interface elements and when it draws: higher orders draw later, over lower
// ones, and take pointers first.
class Canvas : public Component {
public:
    int sortingOrder = 0;
};

enum class ImageShape {
    Rect,        // a rectangle, its corners rounded by cornerRadius
    Circle,      // the largest circle in the rectangle
    TriangleUp,  // pointing up; with rotation 90/180/270 it points right/down/left
};

enum class FillMethod {
    None,        // drawn whole
    Horizontal,  // the left part, fillAmount of the width
    Vertical,    // the bottom part
    Radial,      // clockwise from the top, fillAmount of the turn
};

// A coloured shape; a neon panel is a dark fill with a bright outline and a glow of the same
// colour.
class Image : public Component {
public:
    // The tint the game sets; its alpha also fades the outline and the glow.
    Color color;
    // The image's own fill colour, under the tint (a gold coin tinted white stays gold).
    Color picture{1, 1, 1, 1};
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::None;
    // Whether taps on the image stop here or reach what is under it.
    bool raycastTarget = true;
    ImageShape shape = ImageShape::Rect;
    float rotation = 0;      // degrees clockwise, for the triangle
    float cornerRadius = 0;  // reference units
    float outlineWidth = 0;  // reference units; 0: no outline
    Color outlineColor;
    float glow = 0;  // reference units of soft light outside the shape; 0: none
    Color glowColor;
};

enum class FontStyle { Regular, Bold };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Text drawn in the object's rectangle, UTF-8.
class Text : public Component {
public:
    std::string text;
    float fontSize = 60;  // reference units: the height of a line
    Color color;
    FontStyle style = FontStyle::Bold;
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = false;  // break lines at spaces to stay inside the rectangle
    float glow = 0;     // reference units of soft light around the letters
    Color glowColor{0, 1, 1, 1};
    bool raycastTarget = false;
};

// A button: a tap (or Enter while it has the focus) calls the bound operation. Its look is the
// Image on the same object, tinted by state.
class Button : public Component {
public:
    bool interactable = true;
    // "Class.Operation" on the bound behaviour, or on the scene's one instance of Class when
    // `target` is empty; the argument goes to operations that take one.
    std::string onClick;
    std::string onClickArgument;
    Behaviour* target = nullptr;
    // Called after the bound operation, for code that wires its own reaction.
    std::vector<std::function<void()>> onClickListeners;
    // Whether the keyboard's focus may land on it (the in-run controls say no: the arrow keys
    // steer there).
    bool navigable = true;

    Color normalTint{1, 1, 1, 1};
    Color highlightedTint{1.15f, 1.15f, 1.15f, 1};  // focused or under the mouse
    Color pressedTint{0.7f, 0.7f, 0.7f, 1};
    Color disabledTint{0.5f, 0.5f, 0.5f, 0.6f};
};

// A horizontal slider from minValue (left) to maxValue (right), drawn as a track, a fill up to
// the value and a round handle. The steering slider's value lives in the player's input (so the
// backends and the script can move it); every other slider keeps its own.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    bool drivenByInput = false;
    bool navigable = true;
    // Called with the new value whenever SetValue (or a drag) changes it.
    std::vector<std::function<void(float)>> onValueChanged;

    Color trackColor{0.1f, 0.1f, 0.2f, 1};
    Color fillColor{0, 1, 1, 1};
    Color handleColor{1, 1, 1, 1};
    float trackThickness = 16;  // reference units
    float handleSize = 64;      // diameter, reference units

    float value() const;
    // Limits v to the range (and to whole numbers when asked), stores it and tells the listeners
    // when it changed.
    void SetValue(float v);
    // The value as a fraction of the range, 0 at the left.
    float normalizedValue() const;

private:
    float value_ = 0;
};

// What a field is for. A numeric field keeps what is typed in the order it is typed, mistakes
// included (its owner reads the text and reports them); it refuses only characters no number is
// written with, and a paste that holds one goes in not at all.
enum class InputContent {
    Standard,  // any text
    Decimal,   // digits, signs, "." and ",", an exponent's "e" or "E", spaces
    Integer,   // digits, signs, spaces
};

// A one-line text field: a tap (or Enter while focused) gives it the keyboard; typing, paste,
// Backspace, Delete and the caret keys edit; Enter or a tap elsewhere ends the edit. Its look is
// the Image on the same object; the text is drawn with the style below.
class InputField : public Component {
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;  // 0: no limit (counted in code points)
    InputContent content = InputContent::Standard;
    bool interactable = true;
    bool navigable = true;
    float fontSize = 54;
    Color textColor{1, 1, 1, 1};
    Color placeholderColor{1, 1, 1, 0.4f};
    HAlign align = HAlign::Left;

    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    // Set by the interface system.
    bool focused = false;
    int caret = 0;  // byte offset into text, on a code point boundary
};

// Behaviours that want the moment a pointer goes down on their object's element (not the click
// on release) derive from this as well.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown() = 0;
};

}  // namespace rw
