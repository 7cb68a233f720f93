// What the player does, as the game reads it: keys that went down this frame, the tilt sensor's
// gravity vector, the on-screen steering slider, and the pointers, typing and navigation keys the
// interface turns into presses and edits. Backends (and the script runner) feed it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace rw {

enum class Key { Space, P, Escape, M, N, B, Count };

std::optional<Key> KeyFromName(std::string_view name);
const char* KeyName(Key key);

// A pointer: the mouse is 0, touches are 1 and up. Positions are window pixels, y down.
enum class PointerPhase { Down, Move, Up };
struct PointerEvent {
    int id = 0;
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;
};

// Keys the interface reads: navigation (arrows, Tab, Shift+Tab as BackTab, Enter or a pad's
// confirm as Submit) and a field's editing keys. Escape only ends an edit here; the game reads it
// as its own back key.
enum class UiKey {
    Up,
    Down,
    Left,
    Right,
    Tab,
    BackTab,
    Submit,
    Backspace,
    Delete,
    Home,
    End,
    Escape
};

// What reached the interface, in the order it happened.
struct UiEvent {
    enum class Kind { Pointer, Key, Text, Paste } kind = Kind::Key;
    PointerEvent pointer;       // Kind::Pointer
    UiKey key = UiKey::Submit;  // Kind::Key
    std::string text;           // Kind::Text (typed) and Kind::Paste: UTF-8
};

// What happened since the last frame, as the next frame takes it whole: the frame's input
// record. The platform and the script fill it between two frames; the host loop sees it complete
// just before the engine's frame (where a replay records it, or hands a recorded one over).
struct FrameInput {
    std::array<bool, static_cast<size_t>(Key::Count)> keys{};
    bool submit = false;
    std::vector<std::string> buttons;
    std::vector<UiEvent> events;  // oldest first
};

// Keys read in a fixed step are the keys that went down since the previous fixed step, so a press
// is seen exactly once there even in frames that run no fixed step or several.
class Input {
public:
    bool GetKeyDown(Key key) const {
        return (inFixedStep_ ? fixedDown_ : down_)[static_cast<size_t>(key)];
    }

    // Gravity as the tilt sensor reports it, in units of standard gravity; x is sideways.
    Vec3 acceleration() const { return acceleration_; }
    bool gyroEnabled() const { return gyroEnabled_; }
    void SetGyroEnabled(bool on) { gyroEnabled_ = on; }

    float sliderValue() const { return slider_; }
    // Enter (or a pad's confirm button) went down this frame: the interface's "activate".
    bool submitted() const { return submitDown_; }
    // A virtual button (an on-screen control registered under a name) went down this frame.
    bool GetButtonDown(std::string_view name) const {
        for (const auto& b : buttonsDown_)
            if (b == name) return true;
        return false;
    }

    // This frame's pointer, key, typing and paste events, oldest first.
    const std::vector<UiEvent>& uiEvents() const { return events_; }
    // Where the mouse is, for hover; false while it is outside the window or there is none.
    bool mousePosition(Vec2& out) const {
        if (hasMouse_) out = mouse_;
        return hasMouse_;
    }
    // The window's drawable size in pixels as the backend last saw it (0 when nobody said).
    int displayWidth() const { return displayWidth_; }
    int displayHeight() const { return displayHeight_; }
    // Whether a text field is being edited, so the backend delivers typed text (and keeps the
    // letters from acting as game keys).
    bool textInputActive() const { return textInput_; }

    // The interface took this frame's submit or key (it ended an edit, clicked the focused
    // button), so the game does not act on the same press.
    void ConsumeSubmit() { submitDown_ = false; }
    void ConsumeKeyDown(Key key) {
        auto k = static_cast<size_t>(key);
        down_[k] = false;
        fixedDown_[k] = carried_[k];
    }

    // Feeding side.
    // The next frame's record so far.
    const FrameInput& queued() const { return queued_; }
    // Puts a whole record in the place of what was queued (a replay's frame).
    void ReplaceQueued(const FrameInput& input) { queued_ = input; }
    void QueueKeyDown(Key key) { queued_.keys[static_cast<size_t>(key)] = true; }
    void QueueSubmit() { queued_.submit = true; }
    void QueuePointer(int id, PointerPhase phase, Vec2 pixels) {
        UiEvent e;
        e.kind = UiEvent::Kind::Pointer;
        e.pointer = {id, phase, pixels};
        queued_.events.push_back(std::move(e));
    }
    // Submit also counts as submitted() unless the interface takes it.
    void QueueUiKey(UiKey key) {
        UiEvent e;
        e.kind = UiEvent::Kind::Key;
        e.key = key;
        queued_.events.push_back(std::move(e));
        if (key == UiKey::Submit) queued_.submit = true;
    }
    void QueueText(std::string utf8) { QueueTextEvent(UiEvent::Kind::Text, std::move(utf8)); }
    void QueuePaste(std::string utf8) { QueueTextEvent(UiEvent::Kind::Paste, std::move(utf8)); }
    void SetMousePosition(Vec2 pixels) {
        mouse_ = pixels;
        hasMouse_ = true;
    }
    void ClearMousePosition() { hasMouse_ = false; }
    void SetDisplaySize(int width, int height) {
        displayWidth_ = width;
        displayHeight_ = height;
    }
    void SetTextInputActive(bool on) { textInput_ = on; }
    void QueueButtonDown(std::string name) { queued_.buttons.push_back(std::move(name)); }
    void SetAcceleration(Vec3 g) { acceleration_ = g; }
    void SetSliderValue(float v) { slider_ = v; }
    // Called at the start of each frame: queued keys become this frame's keys.
    void BeginFrame() {
        down_ = queued_.keys;
        queued_.keys.fill(false);
        submitDown_ = queued_.submit;
        queued_.submit = false;
        // Swapped, not copied: both sides keep their capacity and a frame allocates nothing.
        buttonsDown_.swap(queued_.buttons);
        queued_.buttons.clear();
        events_.swap(queued_.events);
        queued_.events.clear();
        carried_ = fixedDown_;
        for (size_t k = 0; k < down_.size(); ++k) fixedDown_[k] = fixedDown_[k] || down_[k];
    }
    void BeginFixedStep() { inFixedStep_ = true; }
    // Inside a fixed step: what it sees of a key, as a replay recorded it.
    void SetFixedKeyDown(Key key, bool down) { fixedDown_[static_cast<size_t>(key)] = down; }
    void EndFixedStep() {
        inFixedStep_ = false;
        fixedDown_.fill(false);
        carried_.fill(false);
    }

private:
    void QueueTextEvent(UiEvent::Kind kind, std::string utf8) {
        if (utf8.empty()) return;
        UiEvent e;
        e.kind = kind;
        e.text = std::move(utf8);
        queued_.events.push_back(std::move(e));
    }

    std::array<bool, static_cast<size_t>(Key::Count)> down_{};
    std::array<bool, static_cast<size_t>(Key::Count)> fixedDown_{};
    // What fixedDown_ held before this frame's keys joined it, so consuming a key this frame
    // keeps a press from an earlier frame that no fixed step has seen yet.
    std::array<bool, static_cast<size_t>(Key::Count)> carried_{};
    bool inFixedStep_ = false;
    bool submitDown_ = false;
    FrameInput queued_;
    std::vector<std::string> buttonsDown_;
    std::vector<UiEvent> events_;
    Vec2 mouse_;
    bool hasMouse_ = false;
    int displayWidth_ = 0, displayHeight_ = 0;
    bool textInput_ = false;
    Vec3 acceleration_{0, -1, 0};
    bool gyroEnabled_ = false;
    float slider_ = 0;
};

}  // namespace rw
