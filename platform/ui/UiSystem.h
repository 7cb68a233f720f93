// The interface system: lays the scene's elements out on the screen, turns pointers, keys and
// typed text into presses, clicks, drags, focus and edits, and lists what to draw for a renderer.
// It owns no element; every element is a component of a scene object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Input.h"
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
    // events become presses, clicks, drags, focus moves and edits, in the order they came. The
    // screen size follows the input's display size when a backend reports one.
    void ProcessInput(Scene& scene);

    // The laid-out rectangle of an element's object in pixels; false when it is not shown.
    bool ScreenRect(const GameObject& object, Rect& out) const;
    // The topmost shown element at a pixel that catches pointers (a button, slider, field, or a
    // raycast-target image or text), or null. Its events go to it or to the nearest ancestor with
    // a button, slider, field or pointer-down handler.
    GameObject* HitTest(Scene& scene, Vec2 pixels) const;
    // The element a pointer going down at a pixel would act on (the hit's receiver: a button,
    // slider, field or pointer-down handler), or null: what a tap there would press.
    GameObject* PressTarget(Scene& scene, Vec2 pixels) const;

    // The element that has the keyboard's focus (a button, slider or field that is shown and
    // interactable), or null.
    GameObject* focused() const;
    // Whether the focus ring shows: the focus came from the keyboard or a pad, not a tap.
    bool focusVisible() const { return focusVisible_ && focused() != nullptr; }
    // Moves the focus (with its ring) to a button, slider or field; null drops it. Ends the edit
    // of any other field.
    void SetFocus(GameObject* object);
    // The field whose text is being edited, or null.
    GameObject* editing() const;

    // Immediate-mode drawing from OnGUI, in pixels; the labels are drawn over everything this
    // frame and forgotten.
    void Label(Rect pixels, const std::string& text, const GuiStyle& style);

    // Called by the engine at the start of its OnGUI phase.
    void BeginGui();
    // Everything to draw this frame: the scene's elements by canvas order, then the focus ring,
    // then the immediate labels. Filled on demand, once a frame, by the renderer; it calls no game
    // code.
    const DrawList& BuildDrawList(Scene& scene);

    // Lays the scene's shown elements out now and lists them in drawing order (objects without
    // an element component that hold elements are listed too: they cover their parent).
    const std::vector<LaidOutElement>& Layout(Scene& scene);

private:
    struct Element {
        ObjectRef ref;
        GameObject* object = nullptr;
        int parent = -1;   // index in elements_
        int rootRank = 0;  // drawing position of its root: higher is in front
        Rect screen;       // pixels
        Image* image = nullptr;
        Text* text = nullptr;
        Button* button = nullptr;
        Slider* slider = nullptr;
        InputField* field = nullptr;
        bool catches = false;   // a hit on it stops here
        bool receives = false;  // it takes the events of hits on it and on its descendants
    };
    enum class Grab { None, Button, Slider };
    struct PointerState {
        int id = -1;
        ObjectRef target;  // the element the pointer went down on
        Grab grab = Grab::None;
        Vec2 position;  // pixels, where it is now
    };

    // Lays the scene out again when the cached layout is from an earlier frame or phase.
    void EnsureLayout(Scene& scene) const;
    void Relayout(Scene& scene) const;
    const Element* Find(const GameObject* object) const;
    int HitIndex(Vec2 pixels) const;
    // The element that takes a hit on element `index`: it or its nearest ancestor that receives.
    int ReceiverOf(int index) const;
    // Game code ran: the scene may look different now.
    void SceneTouched() { layoutDirty_ = true; }

    void OnPointer(Scene& scene, const PointerEvent& e);
    void PointerDown(Scene& scene, PointerState& state, Vec2 p);
    void DragSlider(Scene& scene, PointerState& state);
    void PointerUp(Scene& scene, PointerState& state);
    void OnKey(Scene& scene, UiKey key);
    void OnText(const std::string& text);
    void Click(Scene& scene, GameObject& object);

    bool Focusable(const GameObject& object) const;
    std::vector<const Element*> FocusCandidates(Scene& scene) const;
    void Navigate(Scene& scene, UiKey key);
    void DropStaleFocus();
    void BeginEdit(GameObject& object, int caret);
    // Ends the edit (onEndEdit); the field keeps the focus only when asked.
    void EndEdit(bool keepFocus);
    void EditChanged(InputField& field);
    // Where a field's shown text (its text or placeholder) starts, in pixels; while the field is
    // edited, scrolled so the caret stays inside it.
    float FieldTextLeft(const Element& e, const InputField& field, const std::string& shown) const;
    int CaretAt(const Element& e, const InputField& field, float x) const;

    void DrawElement(const Element& e, const Element* hovered);
    void DrawSlider(const Element& e, const Slider& slider);
    void DrawField(const Element& e, const InputField& field);
    void DrawFocusRing(const Element& e);
    bool Pressed(const GameObject& object) const;

    Engine* engine_;
    int width_ = 1080, height_ = 1920;
    DrawList drawList_;
    // The layout pass's working lists, kept so a frame allocates nothing once warmed up.
    mutable std::vector<const GameObject*> treeMarks_;
    mutable std::vector<GameObject*> roots_;
    std::vector<DrawCommand> immediate_;

    mutable std::vector<Element> elements_;
    mutable std::vector<LaidOutElement> laidOut_;
    mutable std::int64_t layoutFrame_ = -1;
    mutable bool layoutDirty_ = true;

    std::vector<PointerState> pointers_;
    ObjectRef focused_;
    bool focusVisible_ = false;
    ObjectRef editing_;
    // How far an edited field's text is scrolled left, in pixels, and when its caret last moved
    // (the caret shows for the first half of every second after that).
    mutable float editScroll_ = 0;
    double caretSince_ = 0;
};

}  // namespace rw
