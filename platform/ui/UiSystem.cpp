/*
 * Lays out the scene's interface, routes pointer, key and text events to it and builds the list of
 * commands that draws it. Layout flattens the object trees into elements_ in drawing order, with
 * rectangles in window pixels; hit tests read that list backwards, while drawing and focus read it
 * forwards. Events go through ProcessInput, which may run handlers that change or destroy objects,
 * so targets are held as ObjectRef and looked up again after a call. Pointers into elements_ last
 * only until the next Relayout, which EnsureLayout triggers when the layout is dirty or from
 * another frame. For drawing, BeginGui comes first, then the labels, then BuildDrawList.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextEditing.h"

namespace rw {

namespace {

// Reference units.
constexpr float kFieldPadding = 24;
// The four ring sizes are multiplied by scale() when the ring is drawn, so it keeps its proportion
// to the controls in any window.
constexpr float kRingGap = 10;
constexpr float kRingWidth = 6;
constexpr float kRingGlow = 28;
constexpr float kRingCorner = 24;
constexpr Color kRingColor{0.75f, 1, 1, 1};
constexpr Color kRingGlowColor{0, 1, 1, 0.7f};
// Measuring, caret placement and drawing of a field share this style; if one of them used another
// face, the caret would drift away from the letters.
constexpr FontStyle kFieldStyle = FontStyle::Regular;

// Multiplies channel by channel and caps at 1, so a tint above 1 brightens without overflowing:
// 0.8 times 1.5 gives 1, not 1.2.
Color Tinted(Color c, Color tint) {
    return {std::min(1.0f, c.r * tint.r), std::min(1.0f, c.g * tint.g),
            std::min(1.0f, c.b * tint.b), std::min(1.0f, c.a * tint.a)};
}

// Counts a handler whether or not it is enabled. PointerDown leaves out disabled ones when it
// calls them, but such an object still takes the press instead of passing it to its parent.
bool HasPointerDownHandler(const GameObject& o) {
    for (const auto& c : o.components())
        if (dynamic_cast<const PointerDownHandler*>(c.get())) return true;
    return false;
}

// Every object holding an element, with all its ancestors (sorted and unique afterwards).
template <class T>
void MarkTree(const Scene& scene, std::vector<const GameObject*>& tree) {
    // The loop has no step of its own: o climbs through the transforms in the body, and a null
    // parent ends it. Siblings push their shared ancestors more than once.
    for (const T* c : scene.EachOfType<T>())
        for (const GameObject* o = &c->gameObject(); o;) {
            tree.push_back(o);
            const Transform* p = o->transform().parent();
            o = p ? &p->gameObject() : nullptr;
        }
}

// Looks at the root alone: a Canvas further down does not change the order, and a root without one
// counts as 0.
int CanvasOrder(const GameObject& root) {
    const Canvas* c = root.GetComponent<Canvas>();
    return c ? c->sortingOrder : 0;
}

// Whether a button's target still names a behaviour of the scene (compared by address only, so a
// freed one is never touched).
bool StillInScene(const Scene& scene, const Behaviour* target) {
    // Takes the pointer as a value to look for and reads through it only after finding it among
    // the live behaviours. A behaviour whose object is being destroyed counts as gone.
    for (const Behaviour* b : scene.Behaviours())
        if (b == target) return !b->gameObject().isDestroyed();
    return false;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}

void UiSystem::SetScreenSize(int width, int height) {
    // At least one pixel each way, because scale() is a divisor in ScreenToReference and must not
    // be zero. An unchanged size returns early and keeps the cached layout.
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    layoutDirty_ = true;
}

// The smaller ratio wins, so the whole reference area fits the window and keeps its shape; the
// longer direction gets equal margins on both sides.
float UiSystem::scale() const {
    return std::min(width_ / kReferenceWidth, height_ / kReferenceHeight);
}

// Takes off the margin, then divides by the scale. In a window twice the reference width and just
// its height, s is 1 and ox is half the reference width, so that x maps to 0. ReferenceToScreen is
// the exact inverse, and the two must change together.
Vec2 UiSystem::ScreenToReference(Vec2 p) const {
    float s = scale();
    float ox = (width_ - kReferenceWidth * s) / 2, oy = (height_ - kReferenceHeight * s) / 2;
    return {(p.x - ox) / s, (p.y - oy) / s};
}

Vec2 UiSystem::ReferenceToScreen(Vec2 r) const {
    float s = scale();
    float ox = (width_ - kReferenceWidth * s) / 2, oy = (height_ - kReferenceHeight * s) / 2;
    return {ox + r.x * s, oy + r.y * s};
}

// ---- Layout ----

void UiSystem::EnsureLayout(Scene& scene) const {
    // Lets several queries in one frame share a layout. Code that changes the scene in between has
    // to mark the layout dirty, or the old rectangles are used until the frame count moves on.
    if (layoutDirty_ || layoutFrame_ != engine_->time().frameCount) Relayout(scene);
}

// Rebuilds the flat element list in three steps: mark the trees that hold elements, order their
// roots, then walk them depth first. It is const because the layout is a cache. The two scratch
// vectors are members so that their memory is reused from frame to frame.
void UiSystem::Relayout(Scene& scene) const {
    elements_.clear();
    laidOut_.clear();
    layoutDirty_ = false;
    layoutFrame_ = engine_->time().frameCount;

    // Only trees holding elements are walked: the track and its thousands of pieces never are.
    std::vector<const GameObject*>& tree = treeMarks_;
    tree.clear();
    MarkTree<UiRect>(scene, tree);
    MarkTree<Canvas>(scene, tree);
    MarkTree<Image>(scene, tree);
    MarkTree<Text>(scene, tree);
    MarkTree<Button>(scene, tree);
    MarkTree<Slider>(scene, tree);
    MarkTree<InputField>(scene, tree);
    if (tree.empty()) return;
    // Sorted for unique just below and for the binary search in inTree; the addresses themselves
    // carry no meaning for the drawing order.
    std::sort(tree.begin(), tree.end());
    tree.erase(std::unique(tree.begin(), tree.end()), tree.end());
    auto inTree = [&tree](const GameObject* o) {
        return std::binary_search(tree.begin(), tree.end(), o);
    };

    std::vector<GameObject*>& roots = roots_;
    roots.clear();
    for (const auto& o : scene.objects())
        if (!o->transform().parent() && inTree(o.get())) roots.push_back(o.get());
    // By canvas order, creation order among equals; an insertion sort, as there are only a few
    // roots and it needs no buffer.
    for (std::size_t k = 1; k < roots.size(); ++k)
        for (std::size_t j = k; j > 0 && CanvasOrder(*roots[j]) < CanvasOrder(*roots[j - 1]); --j)
            std::swap(roots[j], roots[j - 1]);

    const float s = scale();
    const Vec2 origin = ReferenceToScreen({0, 0});
    // Adds a parent before its children, so a child is drawn over its parent and is found first by
    // the backward hit test. The lambda gets itself as an argument in order to recurse.
    auto visit = [&](auto& self, GameObject& o, const Rect& parentRect, int parent,
                     int rank) -> void {
        const UiRect* placement = o.GetComponent<UiRect>();
        // An object without a UiRect takes its parent's rectangle unchanged, so plain grouping
        // objects do not disturb the layout of what they hold.
        Rect r = placement ? placement->Resolve(parentRect) : parentRect;
        Element e;
        e.ref = ObjectRef(&o);
        e.object = &o;
        e.parent = parent;
        e.rootRank = rank;
        e.screen = {origin.x + r.x * s, origin.y + r.y * s, r.w * s, r.h * s};
        e.image = o.GetComponent<Image>();
        e.text = o.GetComponent<Text>();
        e.button = o.GetComponent<Button>();
        e.slider = o.GetComponent<Slider>();
        e.field = o.GetComponent<InputField>();
        bool control = e.button || e.slider || e.field;
        // Two separate questions: catches says whether the element stops a pointer, receives
        // whether it can act on a press. A plain image with raycastTarget catches without
        // receiving, so it shields what lies behind it.
        e.catches =
            control || (e.image && e.image->raycastTarget) || (e.text && e.text->raycastTarget);
        e.receives = control || HasPointerDownHandler(o);
        elements_.push_back(e);
        laidOut_.push_back({&o, e.screen});
        // Children get an index and not a pointer, as elements_ may reallocate while they are
        // added.
        int index = static_cast<int>(elements_.size()) - 1;
        for (Transform* child : o.transform().children()) {
            GameObject& c = child->gameObject();
            // An inactive or destroyed child is skipped with its whole subtree, so neither drawing
            // nor hit tests have to check its descendants.
            if (c.activeInHierarchy() && !c.isDestroyed() && inTree(&c))
                self(self, c, r, index, rank);
        }
    };
    // Roots resolve against the full reference area. Their place in the sorted list becomes
    // rootRank, where a higher rank lies further in front.
    const Rect screen{0, 0, kReferenceWidth, kReferenceHeight};
    for (int k = 0; k < static_cast<int>(roots.size()); ++k) visit(visit, *roots[k], screen, -1, k);
}

// Lays out afresh even when the cache is current. The returned reference is to a member that the
// next Relayout clears, so a caller who needs it longer must copy it.
const std::vector<LaidOutElement>& UiSystem::Layout(Scene& scene) {
    Relayout(scene);
    return laidOut_;
}

// Searches by address and gives nothing for null, for an object outside the layout, or for one
// whose reference has gone dead since. Call it after EnsureLayout, and do not keep the result
// across another layout.
const UiSystem::Element* UiSystem::Find(const GameObject* object) const {
    if (!object) return nullptr;
    for (const Element& e : elements_)
        if (e.object == object) return e.ref.get() ? &e : nullptr;
    return nullptr;
}

bool UiSystem::ScreenRect(const GameObject& object, Rect& out) const {
    EnsureLayout(object.scene());
    const Element* e = Find(&object);
    if (!e) return false;
    out = e->screen;
    return true;
}

int UiSystem::HitIndex(Vec2 p) const {
    // Runs from the last drawn to the first, so the front-most element wins. A dead reference is
    // passed over and what lies behind it is tried.
    for (int k = static_cast<int>(elements_.size()) - 1; k >= 0; --k) {
        const Element& e = elements_[k];
        if (e.catches && e.screen.Contains(p) && e.ref.get()) return k;
    }
    return -1;
}

// Climbs from what was hit to the nearest element that acts on a press: a label that catches the
// pointer on top of a button leads to the button. Roots have parent -1, which ends the climb, and
// an index of -1 comes back as it is.
int UiSystem::ReceiverOf(int index) const {
    while (index >= 0 && !elements_[index].receives) index = elements_[index].parent;
    return index;
}

GameObject* UiSystem::HitTest(Scene& scene, Vec2 pixels) const {
    EnsureLayout(scene);
    int k = HitIndex(pixels);
    return k >= 0 ? elements_[k].object : nullptr;
}

GameObject* UiSystem::PressTarget(Scene& scene, Vec2 pixels) const {
    EnsureLayout(scene);
    int k = ReceiverOf(HitIndex(pixels));
    return k >= 0 ? elements_[k].object : nullptr;
}

// ---- Focus ----

bool UiSystem::Focusable(const GameObject& o) const {
    // The first control found decides, in the order button, slider, field. An object with a
    // disabled button and a working slider is therefore not focusable; PointerDown picks in the
    // same order.
    if (o.isDestroyed() || !o.activeInHierarchy()) return false;
    if (const Button* b = o.GetComponent<Button>()) return b->interactable && b->navigable;
    if (const Slider* s = o.GetComponent<Slider>()) return s->interactable && s->navigable;
    if (const InputField* f = o.GetComponent<InputField>()) return f->interactable && f->navigable;
    return false;
}

// Hides a focus that has become invalid without clearing it; DropStaleFocus does the clearing.
GameObject* UiSystem::focused() const {
    GameObject* o = focused_.get();
    return o && Focusable(*o) ? o : nullptr;
}

// Unlike focus, editing does not ask for navigable: a field that the keyboard cannot reach can
// still be edited after a tap.
GameObject* UiSystem::editing() const {
    GameObject* o = editing_.get();
    if (!o || !o->activeInHierarchy()) return nullptr;
    const InputField* f = o->GetComponent<InputField>();
    return f && f->interactable ? o : nullptr;
}

// Null clears the focus, while an object that cannot take it changes nothing. An edit in another
// field ends first, and its listeners run before the new focus is stored.
void UiSystem::SetFocus(GameObject* object) {
    if (object && !Focusable(*object)) return;
    GameObject* edited = editing_.get();
    if (edited && edited != object) EndEdit(false);
    focused_ = ObjectRef(object);
    focusVisible_ = object != nullptr;
}

void UiSystem::DropStaleFocus() {
    // editing() is null for a field that is hidden, disabled or being destroyed, so the object is
    // fetched by the call that still sees a dying one. The hidden or disabled field gets a normal
    // EndEdit, listeners included.
    if (GameObject* o = editing_.getEvenIfDestroying(); o && !editing()) {
        if (o->isDestroyed()) {
            // Going away: no more calls into it.
            if (auto* f = o->GetComponent<InputField>()) f->focused = false;
            editing_ = {};
            engine_->input().SetTextInputActive(false);
        } else {
            EndEdit(false);
        }
    }
    if (!focused()) {
        focused_ = {};
        focusVisible_ = false;
    }
}

std::vector<const UiSystem::Element*> UiSystem::FocusCandidates(Scene& scene) const {
    EnsureLayout(scene);
    // A layer that covers the whole screen and catches pointers (a dialog's backdrop, a screen
    // over the run) also keeps the keyboard from what lies under it.
    const Vec2 a = ReferenceToScreen({0, 0}),
               b = ReferenceToScreen({kReferenceWidth, kReferenceHeight});
    // No early exit: the last covering layer in drawing order counts, being the one in front. It
    // is measured against the reference area, not the window, with a pixel of slack for rounding.
    // The layer itself stays in the running, as it may be a control.
    std::size_t first = 0;
    for (std::size_t k = 0; k < elements_.size(); ++k) {
        const Rect& r = elements_[k].screen;
        if (elements_[k].catches && r.x <= a.x + 1 && r.y <= a.y + 1 && r.x + r.w >= b.x - 1 &&
            r.y + r.h >= b.y - 1)
            first = k;
    }
    std::vector<const Element*> out;
    for (std::size_t k = first; k < elements_.size(); ++k) {
        const Element& e = elements_[k];
        if ((e.button || e.slider || e.field) && e.ref.get() && Focusable(*e.object))
            out.push_back(&e);
    }
    return out;
}

void UiSystem::Navigate(Scene& scene, UiKey key) {
    Input& input = engine_->input();
    // Must come before Find: it brings the layout up to date, and both `from` and the candidates
    // point into that one layout.
    std::vector<const Element*> candidates = FocusCandidates(scene);
    GameObject* current = focused();
    const Element* from = Find(current);
    if (!from) {
        // The first key only shows where the focus is: the top-left control of the front canvas.
        if (candidates.empty()) return;
        const Element* pick = nullptr;
        for (const Element* c : candidates) {
            // A higher rootRank means a canvas further in front; within it the smaller y wins, and
            // then the smaller x.
            if (!pick || c->rootRank > pick->rootRank ||
                (c->rootRank == pick->rootRank &&
                 (c->screen.y < pick->screen.y ||
                  (c->screen.y == pick->screen.y && c->screen.x < pick->screen.x))))
                pick = c;
        }
        focused_ = pick->ref;
        focusVisible_ = true;
        // Consumed although nothing is clicked, since this press was spent on showing the focus.
        if (key == UiKey::Submit) input.ConsumeSubmit();
        return;
    }
    focusVisible_ = true;

    // A slider has nothing to submit, so the key is left unconsumed for it.
    if (key == UiKey::Submit) {
        if (from->button) {
            input.ConsumeSubmit();
            Click(scene, *current);
        } else if (from->field) {
            input.ConsumeSubmit();
            BeginEdit(*current, static_cast<int>(from->field->text.size()));
        }
        return;
    }
    if (key == UiKey::Tab || key == UiKey::BackTab) {
        // The focused control may lie under a covering layer and so be missing from the list; Tab
        // then does nothing.
        auto it = std::find(candidates.begin(), candidates.end(), from);
        if (it == candidates.end()) return;
        auto n = static_cast<std::ptrdiff_t>(candidates.size());
        std::ptrdiff_t at = it - candidates.begin();
        // Adding n - 1 steps back without going negative: with three candidates, BackTab from 0
        // gives 2 and from 2 gives 1. The order is that of the layout, not of positions on screen.
        at = (at + (key == UiKey::Tab ? 1 : n - 1)) % n;
        focused_ = candidates[at]->ref;
        return;
    }
    // Left and Right change the value and so never leave a slider; Up, Down and Tab do. The step
    // is 1 for whole numbers and otherwise a tenth of the range, 0.1 for a slider from 0 to 1.
    if (from->slider && (key == UiKey::Left || key == UiKey::Right)) {
        Slider& s = *from->slider;
        float step = s.wholeNumbers ? 1.0f : (s.maxValue - s.minValue) / 10;
        s.SetValue(s.value() + (key == UiKey::Right ? step : -step));
        SceneTouched();
        return;
    }

    Vec2 dir = key == UiKey::Up     ? Vec2{0, -1}
               : key == UiKey::Down ? Vec2{0, 1}
               : key == UiKey::Left ? Vec2{-1, 0}
                                    : Vec2{1, 0};
    Vec2 c = from->screen.center();
    // Nearest along the way, sideways distance counting double; those within 45 degrees of the
    // direction go before any others.
    const Element* best = nullptr;
    bool bestInCone = false;
    float bestScore = 0;
    for (const Element* e : candidates) {
        if (e == from) continue;
        Vec2 p = e->screen.center();
        float dx = p.x - c.x, dy = p.y - c.y;
        float along = dx * dir.x + dy * dir.y;
        float side = std::abs(dx * dir.y - dy * dir.x);
        // Leaves out what lies behind or level with the control; the half pixel absorbs rounding
        // between controls in one row or column.
        if (along <= 0.5f) continue;
        bool inCone = along >= side;
        float score = along + 2 * side;
        // Going right, a control 100 along and 30 aside scores 160, and one 40 along and 50 aside
        // scores 140. The first still wins, as 100 >= 30 puts it in the cone and 40 < 50 leaves
        // the other out.
        if (!best || (inCone && !bestInCone) || (inCone == bestInCone && score < bestScore)) {
            best = e;
            bestInCone = inCone;
            bestScore = score;
        }
    }
    if (best) focused_ = best->ref;
}

// ---- Fields ----

void UiSystem::BeginEdit(GameObject& object, int caret) {
    // Held by reference because EndEdit runs the other field's listeners, which may destroy this
    // object; it is fetched again before use.
    ObjectRef ref(&object);
    GameObject* edited = editing_.get();
    if (edited && edited != &object) EndEdit(false);
    GameObject* o = ref.get();
    if (!o) return;
    auto* f = o->GetComponent<InputField>();
    if (!f || !f->interactable) return;
    // Must be compared before editing_ is overwritten. Placing the caret again in the same field
    // keeps its scroll, so the text does not jump under the pointer.
    if (editing_.get() != o) editScroll_ = 0;
    editing_ = ref;
    focused_ = ref;
    f->focused = true;
    f->caret = SnapCaret(f->text, caret);
    caretSince_ = engine_->time().unscaledTime;
    engine_->input().SetTextInputActive(true);
}

void UiSystem::EndEdit(bool keepFocus) {
    GameObject* o = editing_.getEvenIfDestroying();
    // Cleared before the listeners run, so one that sets the focus or starts another edit does not
    // end this edit a second time.
    editing_ = {};
    engine_->input().SetTextInputActive(false);
    if (!o) return;
    if (!keepFocus && focused_.getEvenIfDestroying() == o) {
        focused_ = {};
        focusVisible_ = false;
    }
    auto* f = o->GetComponent<InputField>();
    if (!f) return;
    f->focused = false;
    if (o->isDestroyed()) return;
    // Copies: a listener may free the field.
    std::string text = f->text;
    auto listeners = f->onEndEdit;
    for (auto& listener : listeners) listener(text);
    SceneTouched();
}

void UiSystem::EditChanged(InputField& field) {
    // Restarts the blink, so the caret shows steadily while text is being changed. The text and
    // listeners are copied because a listener may alter the field or its list.
    caretSince_ = engine_->time().unscaledTime;
    std::string text = field.text;
    auto listeners = field.onValueChanged;
    for (auto& listener : listeners) listener(text);
    SceneTouched();
}

void UiSystem::OnText(const std::string& text) {
    GameObject* o = editing();
    if (!o) return;
    auto& f = *o->GetComponent<InputField>();
    caretSince_ = engine_->time().unscaledTime;
    if (InsertFiltered(f.text, f.caret, text, f.content, f.characterLimit)) EditChanged(f);
}

// Gives the x in pixels where the line starts. Drawing and CaretAt both use it, so a tap lands on
// the letter that is seen. Only a left-aligned field being edited scrolls; centred and
// right-aligned text is placed by its width alone.
float UiSystem::FieldTextLeft(const Element& e, const InputField& field,
                              const std::string& shown) const {
    const float s = scale();
    const float pad = kFieldPadding * s, px = field.fontSize * s;
    const float innerX = e.screen.x + pad, innerW = std::max(0.0f, e.screen.w - 2 * pad);
    const Font& font = Font::Builtin(kFieldStyle);
    float width = font.MeasureLine(shown, px);
    if (field.align == HAlign::Center) return innerX + (innerW - width) / 2;
    if (field.align == HAlign::Right) return innerX + innerW - width;
    if (editing_.get() != e.object || field.text.empty()) return innerX;
    // Scrolled just enough to keep the caret in view.
    int caret = SnapCaret(field.text, field.caret);
    float caretX = font.MeasureLine(std::string_view(field.text).substr(0, caret), px);
    // With innerW 100 and the caret at 130, the scroll becomes 30; moving the caret back to 20
    // makes it 20. The clamp then pulls the text back when it has become shorter, so no gap stays
    // at the right.
    if (caretX - editScroll_ > innerW) editScroll_ = caretX - innerW;
    if (caretX < editScroll_) editScroll_ = caretX;
    editScroll_ = std::clamp(editScroll_, 0.0f, std::max(0.0f, width - innerW));
    return innerX - editScroll_;
}

int UiSystem::CaretAt(const Element& e, const InputField& field, float x) const {
    const std::string& text = field.text;
    float left = FieldTextLeft(e, field, text);
    const Font& font = Font::Builtin(kFieldStyle);
    const float px = field.fontSize * scale();
    // Compares x with the boundary before the text and after each code point, so the caret cannot
    // land inside one. With boundaries at 0, 10 and 20, a tap at 16 gives the last; on a tie the
    // earlier boundary stays.
    std::size_t best = 0;
    float bestDistance = std::abs(x - left);
    for (std::size_t pos = 0; pos < text.size();) {
        NextCodePoint(text, pos);
        float d =
            std::abs(x - (left + font.MeasureLine(std::string_view(text).substr(0, pos), px)));
        if (d < bestDistance) {
            best = pos;
            bestDistance = d;
        }
    }
    return static_cast<int>(best);
}

// ---- Events ----

void UiSystem::ProcessInput(Scene& scene) {
    Input& input = engine_->input();
    // A size not known yet, reported as 0, keeps the last one.
    if (input.displayWidth() > 0 && input.displayHeight() > 0)
        SetScreenSize(input.displayWidth(), input.displayHeight());
    // The scene may have changed since the last layout in ways nobody reported, so the first event
    // starts from a new one.
    layoutDirty_ = true;
    DropStaleFocus();
    const std::vector<UiEvent>& events = input.uiEvents();
    for (std::size_t k = 0; k < events.size(); ++k) {
        const UiEvent& e = events[k];
        switch (e.kind) {
            case UiEvent::Kind::Pointer:
                OnPointer(scene, e.pointer);
                break;
            case UiEvent::Kind::Key:
                OnKey(scene, e.key);
                break;
            case UiEvent::Kind::Text:
            case UiEvent::Kind::Paste:
                OnText(e.text);
                break;
        }
        // What the last event's handlers hid or destroyed loses the focus before the next one.
        DropStaleFocus();
    }
    // Brings the text input state in line with the final result, whatever the handlers did during
    // the events.
    input.SetTextInputActive(editing() != nullptr);
}

void UiSystem::OnPointer(Scene& scene, const PointerEvent& e) {
    auto it = std::find_if(pointers_.begin(), pointers_.end(),
                           [&](const PointerState& p) { return p.id == e.id; });
    switch (e.phase) {
        case PointerPhase::Down: {
            // A pointer that goes down again without coming up lost its release: drop the old
            // press without a click.
            if (it != pointers_.end()) pointers_.erase(it);
            PointerState state;
            state.id = e.id;
            // The state is stored only afterwards, so handlers run while pointers_ does not yet
            // hold this press.
            PointerDown(scene, state, e.position);
            pointers_.push_back(std::move(state));
            break;
        }
        case PointerPhase::Move:
            if (it == pointers_.end()) break;
            it->position = e.position;
            // A pressed button just gets the new position, which Pressed and PointerUp read later.
            // Moves of a pointer that is not down are ignored.
            if (it->grab == Grab::Slider) DragSlider(scene, *it);
            break;
        case PointerPhase::Up: {
            if (it == pointers_.end()) break;
            // Taken out of the list before the click runs, so no iterator into pointers_ is needed
            // after a handler has been called.
            PointerState state = std::move(*it);
            pointers_.erase(it);
            state.position = e.position;
            PointerUp(scene, state);
            break;
        }
    }
}

// Ends a foreign edit, calls the press handlers, then lets the control take hold. Handler and
// listener calls may destroy or hide the target, so it is read anew from its reference after them.
void UiSystem::PointerDown(Scene& scene, PointerState& state, Vec2 p) {
    state.position = p;
    EnsureLayout(scene);
    int receiver = ReceiverOf(HitIndex(p));
    ObjectRef target(receiver >= 0 ? elements_[receiver].object : nullptr);
    // A tap anywhere but on the field being edited ends the edit.
    GameObject* edited = editing();
    if (edited && edited != target.get()) EndEdit(false);
    GameObject* o = target.get();
    if (!o) {
        focused_ = {};
        focusVisible_ = false;
        return;
    }
    state.target = target;

    // Gathered before the first call, since a handler may add or remove components while the list
    // is being walked.
    std::vector<PointerDownHandler*> handlers;
    for (const auto& c : o->components()) {
        auto* h = dynamic_cast<PointerDownHandler*>(c.get());
        if (!h) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        handlers.push_back(h);
    }
    for (PointerDownHandler* h : handlers) {
        if (!target.get()) break;
        h->OnPointerDown();
        SceneTouched();
    }
    o = target.get();
    if (!o || !o->activeInHierarchy()) return;

    auto focusByPointer = [&](GameObject& obj) {
        // A press moves the focus but hides its ring, which returns with the next navigation key.
        // A control that is not navigable clears the focus instead.
        focused_ = Focusable(obj) ? ObjectRef(&obj) : ObjectRef();
        focusVisible_ = false;
    };
    if (auto* b = o->GetComponent<Button>()) {
        if (!b->interactable) return;
        state.grab = Grab::Button;
        focusByPointer(*o);
    } else if (auto* s = o->GetComponent<Slider>()) {
        if (!s->interactable) return;
        state.grab = Grab::Slider;
        focusByPointer(*o);
        // Applies the press at once, so a tap on the track sets the value without a drag.
        DragSlider(scene, state);
    } else if (auto* f = o->GetComponent<InputField>()) {
        if (!f->interactable) return;
        // The handlers or an ended edit may have outdated the layout, so it is refreshed before
        // the element is looked up. Without an element the caret goes to the end of the text.
        EnsureLayout(scene);
        const Element* e = Find(o);
        int caret = e ? CaretAt(*e, *f, p.x) : static_cast<int>(f->text.size());
        focusVisible_ = false;
        BeginEdit(*o, caret);
    } else {
        focused_ = {};
        focusVisible_ = false;
    }
}

void UiSystem::DragSlider(Scene& scene, PointerState& state) {
    GameObject* o = state.target.get();
    Slider* s = o ? o->GetComponent<Slider>() : nullptr;
    // Once the slider is gone, hidden or disabled the grab is dropped, and later moves of this
    // pointer do nothing even if it comes back.
    if (!s || !s->interactable || !o->activeInHierarchy()) {
        state.grab = Grab::None;
        return;
    }
    EnsureLayout(scene);
    const Element* e = Find(o);
    if (!e) {
        state.grab = Grab::None;
        return;
    }
    // A pointer at 150 on a slider 200 wide starting at 100 gives 0.25, so a range of 0 to 10 is
    // set to 2.5. Beyond either end the value stays at the limit; a width of zero gives the
    // minimum.
    float t = e->screen.w > 0 ? Clamp01((state.position.x - e->screen.x) / e->screen.w) : 0;
    s->SetValue(s->minValue + t * (s->maxValue - s->minValue));
    SceneTouched();
}

void UiSystem::PointerUp(Scene& scene, PointerState& state) {
    if (state.grab != Grab::Button) return;
    GameObject* o = state.target.get();
    if (!o) return;
    // A click is a release over the same button, with nothing come over it meanwhile.
    EnsureLayout(scene);
    // Hit-tests again from the top instead of checking the button's own rectangle, so a dialog
    // opened over it since the press stops the click.
    int receiver = ReceiverOf(HitIndex(state.position));
    if (receiver < 0 || elements_[receiver].object != o) return;
    Click(scene, *o);
}

// Runs the bound operation first and the listeners after it. Pointer release and Submit both come
// through here, so interactable is checked at this point for either.
void UiSystem::Click(Scene& scene, GameObject& object) {
    auto* b = object.GetComponent<Button>();
    if (!b || !b->interactable) return;
    ObjectRef ref(&object);
    if (!b->onClick.empty()) {
        // Copies: the operation may change or free the button.
        std::string name = object.name();
        std::string bound = b->onClick, argument = b->onClickArgument;
        std::string error;
        const Registry& registry = Registry::Global();
        if (b->target) {
            if (!StillInScene(scene, b->target)) {
                error = "its target behaviour is gone";
            } else {
                // With a target, just the part after the first dot names the operation:
                // "Menu.Open" invokes "Open" on the target, and "Open" alone does the same.
                // Without a target the whole name goes to the registry.
                auto dot = bound.find('.');
                std::string op = dot == std::string::npos ? bound : bound.substr(dot + 1);
                error = registry.Invoke(*b->target, op, argument);
            }
        } else {
            error = registry.Call(scene, bound, argument);
        }
        SceneTouched();
        if (!error.empty()) log::Error("button ", name, ": ", error);
    }
    // An operation that destroys its own button, such as closing a dialog, does not keep the
    // listeners from running; only an object already freed does.
    GameObject* o = ref.getEvenIfDestroying();
    if (!o) return;
    auto listeners = o->GetComponent<Button>()->onClickListeners;
    for (auto& listener : listeners) listener();
    if (!listeners.empty()) SceneTouched();
}

// A field being edited takes the editing keys for itself. The keys that leave it break out of the
// switch and go on to Navigate, which starts from the field because EndEdit(true) kept the focus.
void UiSystem::OnKey(Scene& scene, UiKey key) {
    Input& input = engine_->input();
    if (GameObject* o = editing()) {
        auto& f = *o->GetComponent<InputField>();
        auto edit = [&](EditKey k) {
            caretSince_ = engine_->time().unscaledTime;
            if (ApplyEditKey(f.text, f.caret, k)) EditChanged(f);
        };
        switch (key) {
            case UiKey::Backspace:
                return edit(EditKey::Backspace);
            case UiKey::Delete:
                return edit(EditKey::Delete);
            case UiKey::Left:
                return edit(EditKey::Left);
            case UiKey::Right:
                return edit(EditKey::Right);
            case UiKey::Home:
                return edit(EditKey::Home);
            case UiKey::End:
                return edit(EditKey::End);
            case UiKey::Submit:
                input.ConsumeSubmit();
                return EndEdit(false);
            // Escape ends the edit just as Submit does: the typed text stays and onEndEdit is
            // called.
            case UiKey::Escape:
                input.ConsumeKeyDown(Key::Escape);
                return EndEdit(false);
            case UiKey::Up:
            case UiKey::Down:
            case UiKey::Tab:
            case UiKey::BackTab:
                // Leave the field and move on from it.
                EndEdit(true);
                focusVisible_ = true;
                break;
        }
    }
    switch (key) {
        case UiKey::Backspace:
        case UiKey::Delete:
        case UiKey::Home:
        case UiKey::End:
        case UiKey::Escape:
            // With no field being edited these keys mean nothing here, and Escape is left
            // unconsumed.
            return;
        default:
            Navigate(scene, key);
    }
}

// ---- Drawing ----

void UiSystem::Label(Rect pixels, const std::string& text, const GuiStyle& style) {
    if (style.background.a > 0) {
        DrawCommand box;
        box.kind = DrawCommand::Kind::Shape;
        box.shape.rect = pixels;
        box.shape.color = style.background;
        immediate_.push_back(std::move(box));
    }
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.text.rect = pixels;
    c.text.text = text;
    c.text.fontSize = style.fontSize;
    c.text.color = style.color;
    c.text.style = style.style;
    c.text.align = style.align;
    c.text.valign = style.valign;
    immediate_.push_back(std::move(c));
}

void UiSystem::BeginGui() {
    // BuildDrawList copies this list without emptying it, so labels would pile up from frame to
    // frame if this were not called before them.
    immediate_.clear();
    // Update and the end-of-frame clean-up ran since the frame's input.
    layoutDirty_ = true;
}

// True only while the pointer is over the button it went down on: sliding off shows it released,
// and sliding back shows it pressed again.
bool UiSystem::Pressed(const GameObject& object) const {
    for (const PointerState& p : pointers_) {
        if (p.grab != Grab::Button || p.target.get() != &object) continue;
        const Element* e = Find(&object);
        if (e && e->screen.Contains(p.position)) return true;
    }
    return false;
}

const DrawList& UiSystem::BuildDrawList(Scene& scene) {
    drawList_.Clear();
    drawList_.width = width_;
    drawList_.height = height_;
    // Done before hovered is taken, as hovered points into elements_ and must stay valid through
    // the drawing loop.
    Relayout(scene);
    const Element* hovered = nullptr;
    Vec2 mouse;
    if (engine_->input().mousePosition(mouse)) {
        int k = ReceiverOf(HitIndex(mouse));
        if (k >= 0) hovered = &elements_[k];
    }
    for (const Element& e : elements_) DrawElement(e, hovered);
    // The ring goes after the elements so that none of them covers it, and the labels go over the
    // ring.
    if (focusVisible())
        if (const Element* e = Find(focused())) DrawFocusRing(*e);
    drawList_.commands.insert(drawList_.commands.end(), immediate_.begin(), immediate_.end());
    return drawList_;
}

void UiSystem::DrawElement(const Element& e, const Element* hovered) {
    if (!e.ref.get()) return;
    const float s = scale();
    if (e.image) {
        const Image& img = *e.image;
        // State tints apply through the image, so a button without one looks the same in each
        // state. Disabled goes before pressed, and pressed before highlighted, which serves both
        // hover and visible keyboard focus.
        Color tint{1, 1, 1, 1};
        if (const Button* b = e.button) {
            if (!b->interactable)
                tint = b->disabledTint;
            else if (Pressed(*e.object))
                tint = b->pressedTint;
            else if (hovered == &e || (focusVisible() && focused() == e.object))
                tint = b->highlightedTint;
            else
                tint = b->normalTint;
        }
        DrawCommand c;
        c.kind = DrawCommand::Kind::Shape;
        DrawShape& d = c.shape;
        d.rect = e.screen;
        // Computed before the image's alpha is folded into tint below; after it, an alpha of 0.5
        // would count twice and give 0.25.
        d.color = Tinted(Tinted(img.picture, img.color), tint);
        // Fading an image (its colour's alpha) fades its outline and glow with it.
        tint.a *= img.color.a;
        d.shape = img.shape;
        d.rotation = img.rotation;
        d.cornerRadius = img.cornerRadius * s;
        d.outlineWidth = img.outlineWidth * s;
        d.outlineColor = Tinted(img.outlineColor, tint);
        d.glow = img.glow * s;
        d.glowColor = Tinted(img.glowColor, tint);
        d.fillMethod = img.fillMethod;
        d.fillAmount = img.fillAmount;
        drawList_.commands.push_back(std::move(c));
    }
    if (e.slider) DrawSlider(e, *e.slider);
    if (e.field) DrawField(e, *e.field);
    if (e.text) {
        const Text& t = *e.text;
        DrawCommand c;
        c.kind = DrawCommand::Kind::Text;
        DrawText& d = c.text;
        d.rect = e.screen;
        d.text = t.text;
        d.fontSize = t.fontSize * s;
        d.color = t.color;
        d.style = t.style;
        d.align = t.align;
        d.valign = t.valign;
        d.wrap = t.wrap;
        d.glow = t.glow * s;
        d.glowColor = t.glowColor;
        drawList_.commands.push_back(std::move(c));
    }
}

// Draws track, fill and handle in that order, each over the last. The handle's centre travels the
// full width, matching DragSlider: at t = 1 on a 200 wide slider starting at 100, a 40 wide handle
// spans 280 to 320.
void UiSystem::DrawSlider(const Element& e, const Slider& slider) {
    const float s = scale();
    const Rect& r = e.screen;
    const float thick = slider.trackThickness * s, handle = slider.handleSize * s;
    const float cy = r.y + r.h / 2, t = slider.normalizedValue();
    auto shape = [&](Rect rect, Color color, ImageShape kind, float corner) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Shape;
        c.shape.rect = rect;
        c.shape.color = color;
        c.shape.shape = kind;
        c.shape.cornerRadius = corner;
        drawList_.commands.push_back(std::move(c));
    };
    shape({r.x, cy - thick / 2, r.w, thick}, slider.trackColor, ImageShape::Rect, thick / 2);
    if (t > 0)
        shape({r.x, cy - thick / 2, r.w * t, thick}, slider.fillColor, ImageShape::Rect, thick / 2);
    shape({r.x + r.w * t - handle / 2, cy - handle / 2, handle, handle}, slider.handleColor,
          ImageShape::Circle, 0);
}

void UiSystem::DrawField(const Element& e, const InputField& field) {
    const float s = scale();
    const float pad = kFieldPadding * s, px = field.fontSize * s;
    const Rect inner{e.screen.x + pad, e.screen.y, e.screen.w - 2 * pad, e.screen.h};
    // Besides having no room for text, a negative width could bring the clip below to exactly 0,
    // which means no clip at all.
    if (inner.w <= 0 || inner.h <= 0) return;
    const bool empty = field.text.empty();
    const std::string& shown = empty ? field.placeholder : field.text;
    const float left = FieldTextLeft(e, field, shown);
    const float width = Font::Builtin(kFieldStyle).MeasureLine(shown, px);
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    DrawText& d = c.text;
    // Wide enough for the whole line and the caret after it; the clip keeps it in the field.
    d.rect = {left, e.screen.y, std::max(width, inner.x + inner.w - left) + px, e.screen.h};
    d.text = shown;
    d.fontSize = px;
    d.color = empty ? field.placeholderColor : field.textColor;
    d.style = kFieldStyle;
    // Left whatever the field's own alignment, because FieldTextLeft has already worked that into
    // the starting x.
    d.align = HAlign::Left;
    d.valign = VAlign::Middle;
    bool blinkOn = std::fmod(engine_->time().unscaledTime - caretSince_, 1.0) < 0.5;
    // The caret counts bytes of the text drawn, so over a placeholder it has to stay at 0. It
    // shows for the first half of each second since caretSince_.
    if (editing() == e.object && blinkOn) d.caret = empty ? 0 : SnapCaret(field.text, field.caret);
    // A little room either side so a caret at an edge is not cut in half.
    c.clip = {inner.x - 2 * s, inner.y, inner.w + 4 * s, inner.h};
    drawList_.commands.push_back(std::move(c));
}

// Follows the outline of what it surrounds: a circle for a circular image, the image's corner plus
// the gap so both curves run parallel, and fully rounded ends for a slider without an image. Other
// controls get the fixed corner.
void UiSystem::DrawFocusRing(const Element& e) {
    const float s = scale(), gap = kRingGap * s;
    Rect r{e.screen.x - gap, e.screen.y - gap, e.screen.w + 2 * gap, e.screen.h + 2 * gap};
    float corner = kRingCorner * s;
    if (e.image && e.image->shape == ImageShape::Circle)
        corner = std::min(r.w, r.h) / 2;
    else if (e.image)
        corner = e.image->cornerRadius * s + gap;
    else if (e.slider)
        corner = r.h / 2;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Shape;
    c.shape.rect = r;
    c.shape.color = {0, 0, 0, 0};
    // A radius over half the shorter side has no meaning, so small controls get the largest that
    // fits: a ring 60 by 30 is held to 15.
    c.shape.cornerRadius = std::min(corner, std::min(r.w, r.h) / 2);
    c.shape.outlineWidth = kRingWidth * s;
    c.shape.outlineColor = kRingColor;
    c.shape.glow = kRingGlow * s;
    c.shape.glowColor = kRingGlowColor;
    drawList_.commands.push_back(std::move(c));
}

}  // namespace rw
