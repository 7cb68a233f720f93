// What the player does, as the game reads it: keys that went down this frame, the tilt sensor's
// gravity vector, the on-screen steering slider. Backends (and the script runner) feed it.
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

    // Feeding side.
    void QueueKeyDown(Key key) { queued_[static_cast<size_t>(key)] = true; }
    void QueueSubmit() { submitQueued_ = true; }
    void QueueButtonDown(std::string name) { buttonsQueued_.push_back(std::move(name)); }
    void SetAcceleration(Vec3 g) { acceleration_ = g; }
    void SetSliderValue(float v) { slider_ = v; }
    // Called at the start of each frame: queued keys become this frame's keys.
    void BeginFrame() {
        down_ = queued_;
        queued_.fill(false);
        submitDown_ = submitQueued_;
        submitQueued_ = false;
        buttonsDown_.swap(buttonsQueued_);
        buttonsQueued_.clear();
        for (size_t k = 0; k < down_.size(); ++k) fixedDown_[k] = fixedDown_[k] || down_[k];
    }
    void BeginFixedStep() { inFixedStep_ = true; }
    void EndFixedStep() {
        inFixedStep_ = false;
        fixedDown_.fill(false);
    }

private:
    std::array<bool, static_cast<size_t>(Key::Count)> down_{};
    std::array<bool, static_cast<size_t>(Key::Count)> fixedDown_{};
    bool inFixedStep_ = false;
    bool submitQueued_ = false, submitDown_ = false;
    std::array<bool, static_cast<size_t>(Key::Count)> queued_{};
    std::vector<std::string> buttonsDown_, buttonsQueued_;
    Vec3 acceleration_{0, -1, 0};
    bool gyroEnabled_ = false;
    float slider_ = 0;
};

}  // namespace rw
