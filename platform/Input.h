// What the player does, as the game reads it: keys that went down this frame, the tilt sensor's
// gravity vector, the on-screen steering slider. Backends (and the script runner) feed it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/Math.h"

namespace rw {

enum class Key { Space, P, Escape, M, N, B, Count };

std::optional<Key> KeyFromName(std::string_view name);
const char* KeyName(Key key);

class Input {
public:
    bool GetKeyDown(Key key) const { return down_[static_cast<size_t>(key)]; }

    // Gravity as the tilt sensor reports it, in units of standard gravity; x is sideways.
    Vec3 acceleration() const { return acceleration_; }
    bool gyroEnabled() const { return gyroEnabled_; }
    void SetGyroEnabled(bool on) { gyroEnabled_ = on; }

    float sliderValue() const { return slider_; }

    // Feeding side.
    void QueueKeyDown(Key key) { queued_[static_cast<size_t>(key)] = true; }
    void SetAcceleration(Vec3 g) { acceleration_ = g; }
    void SetSliderValue(float v) { slider_ = v; }
    // Called at the start of each frame: queued keys become this frame's keys.
    void BeginFrame() {
        down_ = queued_;
        queued_.fill(false);
    }

private:
    std::array<bool, static_cast<size_t>(Key::Count)> down_{};
    std::array<bool, static_cast<size_t>(Key::Count)> queued_{};
    Vec3 acceleration_{0, -1, 0};
    bool gyroEnabled_ = false;
    float slider_ = 0;
};

}  // namespace rw
