#include "platform/backend/sdl/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Input.h"
#include "platform/Log.h"

namespace rw {

namespace {
// Held arrow keys lean the emulated phone this far (in units of g), easing at this rate.
constexpr float kKeyTilt = 0.6f;
constexpr float kKeyTiltRate = 8.0f;
constexpr float kStickDeadZone = 0.12f;
constexpr float kStandardGravity = 9.80665f;

std::optional<Key> KeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_p:
            return Key::P;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_m:
            return Key::M;
        case SDLK_n:
            return Key::N;
        case SDLK_b:
            return Key::B;
        default:
            return std::nullopt;
    }
}
}  // namespace

SdlWindow::~SdlWindow() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool SdlWindow::Open(const WindowOptions& o, std::string& error) {
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               o.width, o.height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
        return false;
    }
    // The game paces its own frames (60 a second), so the swap must not wait for the display.
    SDL_GL_SetSwapInterval(0);
    for (int k = 0; k < SDL_NumJoysticks(); ++k)
        if (SDL_IsGameController(k)) {
            OpenController(k);
            break;
        }
    lastTick_ = SDL_GetPerformanceCounter();
    return true;
}

void SdlWindow::OpenController(int index) {
    if (controller_) return;
    controller_ = SDL_GameControllerOpen(index);
    if (!controller_) return;
    // A controller with an accelerometer is a real tilt sensor.
    controllerHasMotion_ =
        SDL_GameControllerHasSensor(controller_, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerSetSensorEnabled(controller_, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
    log::Info("game controller: ", SDL_GameControllerName(controller_),
              controllerHasMotion_ ? " (tilt from its motion sensor)" : " (tilt from its stick)");
}

bool SdlWindow::Poll(Input& input, double dt) {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
                if (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_a) left_ = true;
                if (e.key.keysym.sym == SDLK_RIGHT || e.key.keysym.sym == SDLK_d) right_ = true;
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    input.QueueSubmit();
                if (auto k = KeyOf(e.key.keysym.sym)) input.QueueKeyDown(*k);
                break;
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_a) left_ = false;
                if (e.key.keysym.sym == SDLK_RIGHT || e.key.keysym.sym == SDLK_d) right_ = false;
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (controller_ &&
                    SDL_GameControllerFromInstanceID(e.cdevice.which) == controller_) {
                    SDL_GameControllerClose(controller_);
                    controller_ = nullptr;
                    controllerHasMotion_ = false;
                    stickX_ = 0;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) input.QueueKeyDown(Key::Space);
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
                    input.QueueKeyDown(Key::Escape);
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) input.QueueKeyDown(Key::Escape);
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_Y) input.QueueSubmit();
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                    float v = static_cast<float>(e.caxis.value) / 32767.0f;
                    stickX_ = std::abs(v) < kStickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
                }
                break;
            case SDL_CONTROLLERSENSORUPDATE:
                if (e.csensor.sensor == SDL_SENSOR_ACCEL && input.gyroEnabled()) {
                    // SDL reports m/s^2 in the controller's frame; the game wants gravity in g
                    // with x sideways, positive when tipped to the right.
                    input.SetAcceleration({-e.csensor.data[0] / kStandardGravity,
                                           -e.csensor.data[1] / kStandardGravity,
                                           -e.csensor.data[2] / kStandardGravity});
                }
                break;
            default:
                break;
        }
    }
    UpdateTilt(input, dt);
    return open;
}

void SdlWindow::UpdateTilt(Input& input, double dt) {
    if (controllerHasMotion_) return;  // the sensor reports the real thing
    // Keys ease the emulated phone over and back; a stick sets it directly.
    float want = (right_ ? kKeyTilt : 0.0f) - (left_ ? kKeyTilt : 0.0f);
    keyTilt_ += (want - keyTilt_) * (1.0f - std::exp(-kKeyTiltRate * static_cast<float>(dt)));
    if (std::abs(keyTilt_) < 1e-4f && want == 0) keyTilt_ = 0;
    float x = std::abs(stickX_) > 0 ? stickX_ * kKeyTilt : keyTilt_;
    // Untouched, the emulation says nothing, so a script's tilt (or another source) holds.
    if (x == 0 && !emulating_) return;
    emulating_ = x != 0;
    input.SetAcceleration({x, -std::sqrt(std::max(0.0f, 1.0f - x * x)), 0});
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

void SdlWindow::DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

void SdlWindow::ToggleFullscreen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

double SdlWindow::Pace(int fps) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
    if (fps > 0) {
        const double period = 1.0 / fps;
        if (nextFrame_ == 0) nextFrame_ = now();
        nextFrame_ += period;
        // Sleep most of the wait, then spin the last millisecond or so for an accurate start.
        for (double t = now(); t < nextFrame_; t = now()) {
            double left = nextFrame_ - t;
            if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.0015) * 1000.0));
        }
        // Fell far behind (a stall, a breakpoint): start counting afresh rather than racing.
        if (now() - nextFrame_ > 0.25) nextFrame_ = now();
    }
    std::uint64_t tick = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(tick - lastTick_) / freq;
    lastTick_ = tick;
    return dt;
}

}  // namespace rw
