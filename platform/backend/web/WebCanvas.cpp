#include "platform/backend/web/WebCanvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/Input.h"
#include "platform/Log.h"

namespace rw {

namespace {

constexpr double kStandardGravity = 9.80665;
// A phone at 3x would draw nine times the pixels of 1x for little gain, and bloom is paid per
// pixel: 2 is as sharp as the eye tells apart on a phone held at arm's length.
constexpr double kMaxPixelRatio = 2.0;
// Below this the reading is the empty event of a browser without a sensor, not gravity.
constexpr double kLeastGravity = 0.1 * kStandardGravity;
// A reading with this much of gravity along the screen and through it says which way round the
// browser reports it.
constexpr double kClearFacing = 0.5 * kStandardGravity;

WebCanvas* g_canvas = nullptr;

std::optional<Key> GameKey(const char* key) {
    if (std::strcmp(key, " ") == 0) return Key::Space;
    if (std::strcmp(key, "p") == 0 || std::strcmp(key, "P") == 0) return Key::P;
    if (std::strcmp(key, "Escape") == 0 || std::strcmp(key, "GoBack") == 0) return Key::Escape;
    if (std::strcmp(key, "m") == 0 || std::strcmp(key, "M") == 0) return Key::M;
    if (std::strcmp(key, "n") == 0 || std::strcmp(key, "N") == 0) return Key::N;
    if (std::strcmp(key, "b") == 0 || std::strcmp(key, "B") == 0) return Key::B;
    return std::nullopt;
}

std::optional<UiKey> InterfaceKey(const char* key, bool shift) {
    struct Named {
        const char* name;
        UiKey key;
    };
    static constexpr Named kKeys[] = {
        {"ArrowUp", UiKey::Up},          {"ArrowDown", UiKey::Down},
        {"ArrowLeft", UiKey::Left},      {"ArrowRight", UiKey::Right},
        {"Backspace", UiKey::Backspace}, {"Delete", UiKey::Delete},
        {"Home", UiKey::Home},           {"End", UiKey::End},
        {"Enter", UiKey::Submit},        {"Escape", UiKey::Escape},
    };
    if (std::strcmp(key, "Tab") == 0) return shift ? UiKey::BackTab : UiKey::Tab;
    for (const Named& k : kKeys)
        if (std::strcmp(key, k.name) == 0) return k.key;
    return std::nullopt;
}

// One character typed (a key name of one code point), as opposed to "Shift" or "F5".
bool IsTypedCharacter(const char* key) {
    const auto* s = reinterpret_cast<const unsigned char*>(key);
    if (!s[0]) return false;
    int length = s[0] < 0x80 ? 1 : s[0] < 0xE0 ? 2 : s[0] < 0xF0 ? 3 : 4;
    return static_cast<int>(std::strlen(key)) == length && s[0] >= 0x20;
}

EM_BOOL KeyCallback(int type, const EmscriptenKeyboardEvent* e, void*) {
    bool handled = false;
    if (g_canvas)
        g_canvas->OnKey(type, e->key, e->code, e->shiftKey, e->ctrlKey || e->metaKey, e->repeat,
                        handled);
    return handled;
}

EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* e, void*) {
    if (!g_canvas) return false;
    constexpr int kMost = 32;
    int ids[kMost];
    double xs[kMost], ys[kMost];
    bool changed[kMost];
    int n = std::min(e->numTouches, kMost);
    for (int k = 0; k < n; ++k) {
        ids[k] = static_cast<int>(e->touches[k].identifier);
        xs[k] = static_cast<double>(e->touches[k].targetX);
        ys[k] = static_cast<double>(e->touches[k].targetY);
        changed[k] = e->touches[k].isChanged;
    }
    g_canvas->OnTouch(type, n, ids, xs, ys, changed);
    // Taken: no page scroll or zoom, and no mouse events made up from the touch.
    return true;
}

EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* e, void*) {
    if (!g_canvas) return false;
    // The canvas fills the page from its top-left corner, so page and canvas coordinates agree;
    // a release outside the canvas still ends the press that began on it.
    g_canvas->OnMouse(type, e->button, static_cast<double>(e->clientX),
                      static_cast<double>(e->clientY));
    return type != EMSCRIPTEN_EVENT_MOUSEUP;
}

EM_BOOL MotionCallback(int, const EmscriptenDeviceMotionEvent* e, void*) {
    if (!g_canvas) return false;
    // This Emscripten leaves supportedFields unset; a missing reading arrives as NaN (and a
    // browser may send null, which reads as 0 and is caught by the size test).
    bool valid = std::isfinite(e->accelerationIncludingGravityX) &&
                 std::isfinite(e->accelerationIncludingGravityY) &&
                 std::isfinite(e->accelerationIncludingGravityZ);
    g_canvas->OnMotion(e->accelerationIncludingGravityX, e->accelerationIncludingGravityY,
                       e->accelerationIncludingGravityZ, valid);
    return false;
}

EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (g_canvas) g_canvas->OnVisibility(e->hidden);
    return false;
}

EM_BOOL ContextLost(int, const void*, void*) {
    log::Error("the browser took the WebGL context away; reload the page to play on");
    return true;
}

}  // namespace

}  // namespace rw

// ---- The page's side -------------------------------------------------------------------------

extern "C" {

// The browser's answer to the motion permission (iOS asks the player).
EMSCRIPTEN_KEEPALIVE void rw_web_motion_permission(int granted) {
    if (rw::g_canvas) rw::g_canvas->OnPermission(granted != 0);
}

}  // extern "C"

// Where the browser wants the player's leave for the motion sensor, asks (from a gesture) and
// answers through rw_web_motion_permission; 0 when there is nothing to ask.
// clang-format off
EM_JS(int, rw_web_motion_request, (), {
    if (typeof DeviceMotionEvent === "undefined" ||
        typeof DeviceMotionEvent.requestPermission !== "function")
        return 0;
    DeviceMotionEvent.requestPermission().then(
        function(state) { Module["_rw_web_motion_permission"](state === "granted" ? 1 : 0); },
        function() { Module["_rw_web_motion_permission"](0); });
    // clang-format on
    return 1;
});
// clang-format on

// The screen's rotation from the device's natural orientation, in degrees counter-clockwise.
// clang-format off
EM_JS(double, rw_web_screen_angle, (), {
    if (typeof screen !== "undefined" && screen.orientation &&
        typeof screen.orientation.angle === "number")
        return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
});
// clang-format on

// clang-format off
EM_JS(int, rw_web_open_url, (const char* url), {
    try {
        var w = window.open(UTF8ToString(url), "_blank");
        if (!w) return 0;
        w.opener = null;
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(double, rw_web_now, (), { return performance.now() / 1000; });
// clang-format on

namespace rw {

WebCanvas::~WebCanvas() {
    if (g_canvas != this) return;
    emscripten_html5_remove_all_event_listeners();
    if (context_) emscripten_webgl_destroy_context(context_);
    g_canvas = nullptr;
}

bool WebCanvas::Open(const char* selector, Input& input, std::string& error) {
    if (g_canvas) {
        error = "the page already has its canvas open";
        return false;
    }
    selector_ = selector;
    input_ = &input;
    touchIds_.fill(-1);
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    // The renderer draws the 3D scene into targets with depth of their own; the page's buffer
    // takes the finished picture and the interface, neither of which tests depth, and needs no
    // multisampling either.
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = false;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    attributes.enableExtensionsByDefault = false;
    // web/index.html makes the context early with these same attributes.
    context_ = emscripten_webgl_create_context(selector, &attributes);
    if (context_ <= 0) {
        context_ = 0;
        error = "this browser cannot give the page a WebGL2 context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // Float colour targets let the neon glow past white; without them the renderer clips it.
    floatTargets_ = emscripten_webgl_enable_extension(context_, "EXT_color_buffer_float");
    emscripten_webgl_enable_extension(context_, "EXT_float_blend");
    g_canvas = this;

    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, true, KeyCallback);
    emscripten_set_keyup_callback(window, nullptr, true, KeyCallback);
    emscripten_set_touchstart_callback(selector, nullptr, false, TouchCallback);
    emscripten_set_touchmove_callback(selector, nullptr, false, TouchCallback);
    emscripten_set_touchend_callback(selector, nullptr, false, TouchCallback);
    emscripten_set_touchcancel_callback(selector, nullptr, false, TouchCallback);
    emscripten_set_mousedown_callback(selector, nullptr, false, MouseCallback);
    emscripten_set_mousemove_callback(window, nullptr, false, MouseCallback);
    emscripten_set_mouseup_callback(window, nullptr, false, MouseCallback);
    emscripten_set_mouseleave_callback(selector, nullptr, false, MouseCallback);
    emscripten_set_devicemotion_callback(nullptr, false, MotionCallback);
    emscripten_set_visibilitychange_callback(nullptr, false, VisibilityCallback);
    emscripten_set_webglcontextlost_callback(selector, nullptr, false, ContextLost);
    motionSince_ = Now();
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        hidden_ = visibility.hidden;
    Poll();
    return true;
}

void WebCanvas::Poll() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
    double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    if (w != width_ || h != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), w, h);
        width_ = w;
        height_ = h;
    }
    cssToPixels_ = cssWidth > 0 ? w / cssWidth : ratio;
    input_->SetDisplaySize(width_, height_);
    textInput_ = input_->textInputActive();
}

Vec2 WebCanvas::ToPixels(double cssX, double cssY) const {
    return {static_cast<float>(cssX * cssToPixels_), static_cast<float>(cssY * cssToPixels_)};
}

int WebCanvas::TouchPointer(int touch, bool down) {
    for (int k = 0; k < kMaxTouches; ++k)
        if (touchUsed_[k] && touchIds_[k] == touch) return k + 1;
    if (!down) return 0;
    for (int k = 0; k < kMaxTouches; ++k)
        if (!touchUsed_[k]) {
            touchUsed_[k] = true;
            touchIds_[k] = touch;
            return k + 1;
        }
    return 0;  // more fingers than anyone steers with: the extra ones are ignored
}

void WebCanvas::Gesture() {
    if (onGesture) onGesture();
}

void WebCanvas::OnKey(int type, const char* key, const char*, bool shift, bool ctrl, bool repeat,
                      bool& handled) {
    if (type != EMSCRIPTEN_EVENT_KEYDOWN) return;
    // The browser's own shortcuts (reload, copy, the developer tools) stay the browser's.
    if (ctrl) return;
    if (!repeat) {
        gestureHasPlace_ = false;
        Gesture();
    }
    if (auto k = InterfaceKey(key, shift)) {
        // Enter and Escape do not repeat; the navigation and editing keys do while held.
        bool once = *k == UiKey::Submit || *k == UiKey::Escape;
        if (!(once && repeat)) input_->QueueUiKey(*k);
        handled = true;
    }
    if (repeat) return;
    const bool typing = textInput_;
    if (typing && IsTypedCharacter(key)) {
        input_->QueueText(key);
        handled = true;
        return;
    }
    if (auto k = GameKey(key)) {
        input_->QueueKeyDown(*k);
        handled = true;  // the space bar would scroll the page
    }
}

void WebCanvas::OnTouch(int type, int count, const int* ids, const double* xs, const double* ys,
                        const bool* changed) {
    for (int k = 0; k < count; ++k) {
        if (!changed[k]) continue;
        Vec2 at = ToPixels(xs[k], ys[k]);
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                if (int id = TouchPointer(ids[k], true))
                    input_->QueuePointer(id, PointerPhase::Down, at);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                if (int id = TouchPointer(ids[k], false))
                    input_->QueuePointer(id, PointerPhase::Move, at);
                break;
            default:  // end and cancel both lift the finger
                if (int id = TouchPointer(ids[k], false)) {
                    gestureAt_ = at;
                    gestureHasPlace_ = true;
                    input_->QueuePointer(id, PointerPhase::Up, at);
                    touchUsed_[id - 1] = false;
                    touchIds_[id - 1] = -1;
                }
                break;
        }
    }
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) Gesture();
}

void WebCanvas::OnMouse(int type, int button, double x, double y) {
    Vec2 at = ToPixels(x, y);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (button != 0) return;
            mouseDown_ = true;
            input_->SetMousePosition(at);
            input_->QueuePointer(0, PointerPhase::Down, at);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            input_->SetMousePosition(at);
            if (mouseDown_) input_->QueuePointer(0, PointerPhase::Move, at);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (button != 0 || !mouseDown_) return;
            mouseDown_ = false;
            input_->QueuePointer(0, PointerPhase::Up, at);
            gestureAt_ = at;
            gestureHasPlace_ = true;
            Gesture();
            break;
        case EMSCRIPTEN_EVENT_MOUSELEAVE:
            input_->ClearMousePosition();
            break;
        default:
            break;
    }
}

void WebCanvas::OnMotion(double x, double y, double z, bool valid) {
    if (!valid || x * x + y * y + z * z < kLeastGravity * kLeastGravity) return;
    // Device axes to screen axes: x right and y up as the player sees the screen now.
    const double a = rw_web_screen_angle() * 3.14159265358979323846 / 180.0;
    const double sx = x * std::cos(a) - y * std::sin(a);
    const double sy = x * std::sin(a) + y * std::cos(a);
    // Held to be looked at, a phone has gravity pulling down the screen and into its back. The
    // standard's reading is the reaction to that (up the screen, out of the face); iOS reports
    // gravity itself. The first clear reading tells them apart; until then the standard holds.
    const double facing = sy + z;
    if (gravitySign_ == 0 && std::abs(facing) > kClearFacing) gravitySign_ = facing > 0 ? -1 : 1;
    const double sign = gravitySign_ != 0 ? gravitySign_ : -1;
    const double k = sign / kStandardGravity;
    input_->SetAcceleration(
        {static_cast<float>(sx * k), static_cast<float>(sy * k), static_cast<float>(z * k)});
    if (motion_ != TiltSensorState::Refused) motion_ = TiltSensorState::Reporting;
}

void WebCanvas::OnVisibility(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (onVisibility) onVisibility(hidden);
}

void WebCanvas::OnPermission(bool granted) {
    if (motion_ == TiltSensorState::Reporting) return;
    motion_ = granted ? TiltSensorState::Silent : TiltSensorState::Refused;
    motionSince_ = Now();
}

void WebCanvas::RequestMotionPermission() {
    if (motion_ != TiltSensorState::Silent) return;
    if (rw_web_motion_request()) motion_ = TiltSensorState::Asking;
}

bool WebCanvas::OpenUrl(const std::string& url) {
    return rw_web_open_url(url.c_str()) != 0;
}

double WebCanvas::Now() {
    return rw_web_now();
}

}  // namespace rw
