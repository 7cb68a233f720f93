/*
 * Turns SDL's keyboard, mouse, touch and controller events into the game's Input, and owns the
 * window and GL context the finished picture is shown in. Open has to succeed first. Poll then
 * drains the event queue and works out the tilt, Swap shows the picture and on its first call
 * starts controller support, and Pace waits out the frame and measures it. Held lean keys and the
 * stick only leave state behind, which UpdateTilt turns into gravity once per Poll; a controller's
 * accelerometer reports gravity straight from its event instead. Mouse and fingers share one
 * pointer numbering, with 0 for the mouse.
 */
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
// Per second: the lean covers about 63% of the remaining way in 1/8 s.
constexpr float kKeyTiltRate = 8.0f;
// As a fraction of full deflection, so a stick resting slightly off centre does not lean the
// phone.
constexpr float kStickDeadZone = 0.12f;
constexpr float kStandardGravity = 9.80665f;

// Covers just the keys the game itself reads; the lean, jump and interface keys are handled by
// OnKeyDown and give nullopt here.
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

// Takes things down in the reverse of the order they were made: the controller before its
// subsystem, the context before its window, video last. The checks let this run after an Open that
// stopped halfway or when no controller was ever looked for.
SdlWindow::~SdlWindow() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (controllersOn_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A failed step returns at once and leaves what was already made to the destructor.
bool SdlWindow::Open(const WindowOptions& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    // The GL attributes must be set before the window and context are created, since SDL reads
    // them at that point.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The 3D scene has depth of its own in its target; the window only takes the finished
    // picture and the interface over it, neither of which tests depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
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
    // SDL starts with text input on; it stays off until a field is edited.
    SDL_StopTextInput();
    // Starts the clock for the first Pace, which would otherwise measure from a tick of 0.
    lastTick_ = SDL_GetPerformanceCounter();
    return true;
}

// Takes a device index, not an instance id. One controller is held at a time, so a second one, or
// the same one announced again by its added event, is ignored. Motion counts only if the sensor
// exists and could be switched on; otherwise the stick keeps steering.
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

// SDL gives mouse positions in window units, which differ from pixels on a high-density display:
// with an 800 wide window over a 1600 wide drawable, x = 100 becomes 200. A window of zero size
// scales by 1 rather than dividing by zero.
Vec2 SdlWindow::ToPixels(int x, int y) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    return {x * sx, y * sy};
}

// Maps SDL's finger id to a small pointer id that holds from touch to lift. 0 means an unknown
// finger, which is unambiguous because fingers count from 1.
int SdlWindow::FingerPointer(std::int64_t finger, bool down) {
    for (const auto& [f, id] : fingers_)
        if (f == finger) return id;
    // A move or lift whose touch was not seen gets no pointer; Poll drops it.
    if (!down) return 0;
    // Takes the lowest id not in use: with 1 and 2 down, lifting 1 and touching again gives 1, not
    // 3.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const std::pair<std::int64_t, int>& p) { return p.second == id; }))
        ++id;
    fingers_.emplace_back(finger, id);
    return id;
}

void SdlWindow::ReleaseFinger(std::int64_t finger) {
    std::erase_if(fingers_,
                  [&](const std::pair<std::int64_t, int>& p) { return p.first == finger; });
}

void SdlWindow::OnKeyDown(Input& input, int sym, int mod, bool repeat) {
    // The interface's keys repeat while held; the game's keys, Enter and Escape do not.
    switch (sym) {
        case SDLK_UP:
            input.QueueUiKey(UiKey::Up);
            break;
        case SDLK_DOWN:
            input.QueueUiKey(UiKey::Down);
            break;
        case SDLK_LEFT:
            input.QueueUiKey(UiKey::Left);
            break;
        case SDLK_RIGHT:
            input.QueueUiKey(UiKey::Right);
            break;
        case SDLK_TAB:
            input.QueueUiKey((mod & KMOD_SHIFT) ? UiKey::BackTab : UiKey::Tab);
            break;
        case SDLK_BACKSPACE:
            input.QueueUiKey(UiKey::Backspace);
            break;
        case SDLK_DELETE:
            input.QueueUiKey(UiKey::Delete);
            break;
        case SDLK_HOME:
            input.QueueUiKey(UiKey::Home);
            break;
        case SDLK_END:
            input.QueueUiKey(UiKey::End);
            break;
        default:
            break;
    }
    // Everything above repeats while a key is held; nothing below may, or one long press would
    // jump or toggle fullscreen many times.
    if (repeat) return;
    if (sym == SDLK_v && (mod & (KMOD_CTRL | KMOD_GUI))) {
        // SDL allocates the text, so it goes back through SDL_free and not through delete or free.
        if (char* clip = SDL_GetClipboardText()) {
            input.QueuePaste(clip);
            SDL_free(clip);
        }
        return;
    }
    // The developer menu's chord; the menu itself decides whether it opens. The D in it must not
    // also lean the phone.
    if (sym == SDLK_d && (mod & KMOD_CTRL) && (mod & KMOD_SHIFT)) {
        input.QueueButtonDown("DevMenu");
        return;
    }
    // While a field is edited the letters and the space bar are text, not game keys.
    const bool typing = textInput_;
    if (sym == SDLK_F11) ToggleFullscreen();
    if (sym == SDLK_LEFT || (!typing && sym == SDLK_a)) left_ = true;
    if (sym == SDLK_RIGHT || (!typing && sym == SDLK_d)) right_ = true;
    // The player's jump keys press the on-screen jump button, sound and all; the space bar
    // stays the game's own silent jump key.
    if (sym == SDLK_UP || (!typing && sym == SDLK_w)) input.QueueButtonDown("JumpButton");
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) input.QueueUiKey(UiKey::Submit);
    if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) input.QueueUiKey(UiKey::Escape);
    // Escape gets through even while typing, so a field cannot trap the player; it reaches both
    // the interface and the game.
    if (auto k = KeyOf(sym); k && (!typing || *k == Key::Escape)) input.QueueKeyDown(*k);
}

bool SdlWindow::Poll(Input& input, double dt) {
    int dw = 0, dh = 0;
    DrawableSize(dw, dh);
    input.SetDisplaySize(dw, dh);
    // Typed text only while a field is edited (on a touch screen that shows the keyboard).
    if (input.textInputActive() != textInput_) {
        // Remembering the state means SDL is told only when it changes, not every frame.
        textInput_ = input.textInputActive();
        if (textInput_)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Quitting does not cut the loop short: the remaining events are still handled and
                // the tilt updated before Poll returns false.
                open = false;
                break;
            case SDL_KEYDOWN:
                OnKeyDown(input, e.key.keysym.sym, e.key.keysym.mod, e.key.repeat != 0);
                break;
            case SDL_KEYUP:
                // Releases count even while typing, unlike presses, so an A held as a field opens
                // does not leave the phone leaning.
                if (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_a) left_ = false;
                if (e.key.keysym.sym == SDLK_RIGHT || e.key.keysym.sym == SDLK_d) right_ = false;
                break;
            case SDL_TEXTINPUT:
                // Text still in the queue after the field closed is dropped.
                if (textInput_) input.QueueText(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events; SDL's mouse copies of them are dropped.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                input.QueuePointer(
                    0, e.type == SDL_MOUSEBUTTONDOWN ? PointerPhase::Down : PointerPhase::Up,
                    ToPixels(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Vec2 p = ToPixels(e.motion.x, e.motion.y);
                input.SetMousePosition(p);
                // Hovering only moves the mouse position; a pointer move is sent while the left
                // button is down, like a finger's drag.
                if (e.motion.state & SDL_BUTTON_LMASK) input.QueuePointer(0, PointerPhase::Move, p);
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_LEAVE) input.ClearMousePosition();
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window, scaled here by the drawable size
                // read at the start of Poll: 0.5 across 1600 pixels is 800.
                Vec2 p{e.tfinger.x * static_cast<float>(dw), e.tfinger.y * static_cast<float>(dh)};
                std::int64_t finger = e.tfinger.fingerId;
                int id = FingerPointer(finger, e.type == SDL_FINGERDOWN);
                if (id == 0) break;
                PointerPhase phase = e.type == SDL_FINGERDOWN     ? PointerPhase::Down
                                     : e.type == SDL_FINGERMOTION ? PointerPhase::Move
                                                                  : PointerPhase::Up;
                input.QueuePointer(id, phase, p);
                // The id is freed only after the Up has been queued under it, so the next finger
                // may then reuse it.
                if (e.type == SDL_FINGERUP) ReleaseFinger(finger);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For an added event, which is a device index; for the removed event below it is
                // an instance id, hence the lookup there.
                OpenController(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (controller_ &&
                    SDL_GameControllerFromInstanceID(e.cdevice.which) == controller_) {
                    SDL_GameControllerClose(controller_);
                    controller_ = nullptr;
                    controllerHasMotion_ = false;
                    // No more axis events will come, so without this the last stick position would
                    // keep the phone leaning.
                    stickX_ = 0;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_DPAD_UP:
                        input.QueueUiKey(UiKey::Up);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                        input.QueueUiKey(UiKey::Down);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                        input.QueueUiKey(UiKey::Left);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                        input.QueueUiKey(UiKey::Right);
                        break;
                    case SDL_CONTROLLER_BUTTON_A:
                        // One press serves both the game and the interface: it jumps and also
                        // confirms.
                        input.QueueButtonDown("JumpButton");
                        input.QueueUiKey(UiKey::Submit);
                        break;
                    case SDL_CONTROLLER_BUTTON_B:
                        input.QueueKeyDown(Key::Escape);
                        input.QueueUiKey(UiKey::Escape);
                        break;
                    case SDL_CONTROLLER_BUTTON_START:
                        input.QueueKeyDown(Key::Escape);
                        break;
                    case SDL_CONTROLLER_BUTTON_Y:
                        input.QueueSubmit();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                    float v = static_cast<float>(e.caxis.value) / 32767.0f;
                    // The raw axis runs from -32768 to 32767, so the far left lands just beyond -1
                    // and needs the clamp. A value of 3000 gives 0.09, inside the dead zone, and
                    // becomes 0; values outside it pass unscaled.
                    stickX_ = std::abs(v) < kStickDeadZone ? 0.0f : std::clamp(v, -1.0f, 1.0f);
                }
                break;
            case SDL_CONTROLLERSENSORUPDATE:
                // At rest the accelerometer reads about +9.81 on the axis pointing up, so dividing
                // and negating gives -1 there, matching the downward y that UpdateTilt sends.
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
    // The exponential makes the easing the same at any frame rate. At 1/60 s a step covers about
    // 12.5% of the way, so a fresh press goes from 0 to about 0.075 in the first frame.
    keyTilt_ += (want - keyTilt_) * (1.0f - std::exp(-kKeyTiltRate * static_cast<float>(dt)));
    // The easing only creeps towards zero; snapping the tail lets the emulation end about a second
    // after release.
    if (std::abs(keyTilt_) < 1e-4f && want == 0) keyTilt_ = 0;
    // A deflected stick overrides the keys; fully over it leans as far as a held key, 0.6.
    float x = std::abs(stickX_) > 0 ? stickX_ * kKeyTilt : keyTilt_;
    // Untouched, the emulation says nothing, so a script's tilt (or another source) holds.
    if (x == 0 && !emulating_) return;
    // On the way back to zero this still sends one last upright reading, (0, -1, 0), before the
    // emulation falls silent.
    emulating_ = x != 0;
    // Keeps gravity at a length of 1 g: x = 0.6 gives y = -0.8. The max guards the square root
    // against a negative value.
    input.SetAcceleration({x, -std::sqrt(std::max(0.0f, 1.0f - x * x)), 0});
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
    // Looking for game controllers (a scan of the system's input devices) waits for the first
    // frame: nobody steers a splash screen.
    if (!controllersStarted_) StartControllers();
}

void SdlWindow::StartControllers() {
    // Set before anything can fail, so a failed start is logged once and not tried again on every
    // Swap.
    controllersStarted_ = true;
    // Makes the A and B cases in Poll follow the letters printed on the pad rather than the
    // buttons' positions.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::Error("game controllers: ", SDL_GetError());
        return;
    }
    // Tells the destructor that the subsystem is ours to quit.
    controllersOn_ = true;
    // Takes the first recognised controller already plugged in; later ones come through Poll's
    // added event.
    for (int k = 0; k < SDL_NumJoysticks(); ++k)
        if (SDL_IsGameController(k)) {
            OpenController(k);
            break;
        }
}

void SdlWindow::DrawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

// Drawable pixels per window unit, judged by width: 1600 over 800 is 2. A zero width gives 1.
float SdlWindow::PixelRatio() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    return ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

bool SdlWindow::minimized() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED);
}

// Without a window this is false, as are minimized() and focused(), so SdlHost::hidden() answers
// true before Open.
bool SdlWindow::shown() const {
    return window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
}

bool SdlWindow::focused() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
}

void SdlWindow::ToggleFullscreen() {
    // The state is read from SDL each time, so no flag of our own can fall out of step with the
    // window.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The result runs from the end of one Pace to the end of the next, so it covers the frame's work
// as well as the wait. It is the measured time, not 1/fps: a two-second stall returns about 2.
double SdlWindow::Pace(int fps) {
    pacer_.Wait(fps);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    std::uint64_t tick = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(tick - lastTick_) / freq;
    lastTick_ = tick;
    return dt;
}

}  // namespace rw
