// The browser page as the game's window: a WebGL2 context on a canvas sized to the page and the
// device's pixel ratio, the page's keys, touches, mouse and motion sensor turned into the game's
// input, and whether the page is shown. Everything arrives through <emscripten/html5.h>
// callbacks, which the browser runs between two frames, so they feed Input directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Host.h"
#include "platform/Math.h"

namespace rw {

class Input;

class WebCanvas {
public:
    WebCanvas() = default;
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Makes the WebGL2 context on the canvas that `selector` names and starts listening; false
    // with a message when the browser cannot.
    bool Open(const char* selector, Input& input, std::string& error);

    // Once a frame before the engine's: follows the page's size (the canvas's drawable size is
    // its CSS size times the pixel ratio, capped) and hands it to the input.
    void Poll();
    int width() const { return width_; }
    int height() const { return height_; }
    // Drawable pixels per CSS pixel (the device's pixel ratio, capped).
    float pixelRatio() const { return static_cast<float>(cssToPixels_); }
    bool hidden() const { return hidden_; }
    bool hasFloatTargets() const { return floatTargets_; }

    // Called inside the handler of a tap, click or key press, where browsers allow what needs a
    // player's gesture: starting sound, asking for the motion sensor, opening a tab.
    std::function<void()> onGesture;
    // Where the finger or the mouse let go in the gesture onGesture runs for, in drawable pixels;
    // false for a key press, which has no place.
    bool gestureAt(Vec2& at) const {
        at = gestureAt_;
        return gestureHasPlace_;
    }
    // Called when the page is hidden or shown again.
    std::function<void(bool hidden)> onVisibility;

    // Asks for the motion sensor where the browser wants the player's permission (iOS); call it
    // from onGesture. Elsewhere the sensor needs no asking and this changes nothing.
    void RequestMotionPermission();
    TiltSensorState motion() const { return motion_; }
    // Seconds (the page's clock) when listening began, or when the permission was granted.
    double motionSince() const { return motionSince_; }

    // Opens an address in a new tab, cut off from this page; false when the browser refused.
    static bool OpenUrl(const std::string& url);
    // Seconds on the page's monotonic clock.
    static double Now();

    // Inputs from the browser, public for the C callbacks.
    void OnKey(int type, const char* key, const char* code, bool shift, bool ctrl, bool repeat,
               bool& handled);
    void OnTouch(int type, int count, const int* ids, const double* xs, const double* ys,
                 const bool* changed);
    void OnMouse(int type, int button, double x, double y);
    void OnMotion(double x, double y, double z, bool valid);
    void OnVisibility(bool hidden);
    void OnPermission(bool granted);
    void Gesture();

private:
    Vec2 ToPixels(double cssX, double cssY) const;
    // The pointer of a touch: the lowest free one from 1, held while the finger is down.
    int TouchPointer(int touch, bool down);

    Input* input_ = nullptr;
    std::string selector_;
    int context_ = 0;
    int width_ = 0, height_ = 0;
    double cssToPixels_ = 1;
    bool hidden_ = false;
    bool floatTargets_ = false;
    bool mouseDown_ = false;
    bool textInput_ = false;
    TiltSensorState motion_ = TiltSensorState::Silent;
    double motionSince_ = 0;
    Vec2 gestureAt_{};
    bool gestureHasPlace_ = false;
    // Whether the browser reports gravity itself rather than the reaction to it (iOS does);
    // decided by the first reading held the way a player holds a phone.
    int gravitySign_ = 0;
    static constexpr int kMaxTouches = 10;
    std::array<int, kMaxTouches> touchIds_{};  // browser touch id per pointer slot, -1 free
    std::array<bool, kMaxTouches> touchUsed_{};
};

}  // namespace rw
