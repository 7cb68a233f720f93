// The interface system: lays the scene's elements out on the screen, turns pointers, keys and
// typed text into presses, clicks, drags, focus and edits, and lists what to draw for a renderer.
// It owns no element; every element is a component of a scene object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/DrawList.h"
#include "platform/ui/Widgets.h"

namespace rw {

class Engine;
class GameObject;
class Scene;

// What an immediate-mode label looks like.
struct GuiStyle {
    float fontSize = 24;  // pixels
    Color color{1, 1, 1, 1};
    FontStyle style = FontStyle::Bold;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    Color background{0, 0, 0, 0};  // a box behind the text when not fully transparent
};

// One element as laid out this frame, for tests and the snapshot.
struct LaidOutElement {
    GameObject* object = nullptr;
    Rect screen;  // pixels
};

class UiSystem {
public:
    explicit UiSystem(Engine& engine);

    // The window's drawable size in pixels; the reference screen is scaled to fit it and centred
    // (letterboxed when the window is wider than 9:16, pillarboxed when taller).
    void SetScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    float scale() const;  // pixels per reference unit
    Vec2 ScreenToReference(Vec2 pixels) const;
    Vec2 ReferenceToScreen(Vec2 reference) const;

    // Once a frame, after the input's BeginFrame and before the fixed steps: pointer and keyboard
    // events become presses, clicks, drags, focus moves and edits, in the order they came.
    void ProcessInput(Scene& scene);

    // The laid-out rectangle of an element's object in pixels; false when it is not shown.
    bool ScreenRect(const GameObject& object, Rect& out) const;
    // The topmost shown element at a pixel that catches pointers (a button, slider, field or
    // raycast-target image), or null.
    GameObject* HitTest(Scene& scene, Vec2 pixels) const;

    GameObject* focused() const { return focused_; }
    void SetFocus(GameObject* object);

    // Immediate-mode drawing from OnGUI, in pixels; the labels are drawn over everything this
    // frame and forgotten.
    void Label(Rect pixels, const std::string& text, const GuiStyle& style);

    // Called by the engine at the start of its OnGUI phase.
    void BeginGui();
    // Everything to draw this frame: the scene's elements by canvas order, then the focus ring,
    // then the immediate labels. Filled on demand, once a frame, by the renderer.
    const DrawList& BuildDrawList(Scene& scene);

    // The elements laid out by the last BuildDrawList (or by a Layout call), in drawing order.
    const std::vector<LaidOutElement>& Layout(Scene& scene);

private:
    Engine* engine_;
    int width_ = 1080, height_ = 1920;
    GameObject* focused_ = nullptr;
    DrawList drawList_;
    std::vector<DrawCommand> immediate_;
    std::vector<LaidOutElement> laidOut_;

    // Pointer state, one per pointer id (mouse 0, touches from 1).
    struct PointerState {
        int id = -1;
        GameObject* pressed = nullptr;  // the element the pointer went down on
        bool dragging = false;
    };
    std::vector<PointerState> pointers_;
    std::uint64_t layoutFrame_ = ~0ull;
};

}  // namespace rw
