// The desktop window: SDL2 with an OpenGL 3.3 core context (functions through libepoxy), its
// events turned into the game's input, and the frame pacing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/backend/sdl/FramePacer.h"

struct SDL_Window;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace rw {

class Input;

struct WindowOptions {
    int width = 540;  // portrait, like a phone
    int height = 960;
    bool hidden = false;  // for offscreen runs
    std::string title = "Rollway";
};

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens the window and its GL context; false with a message when it cannot.
    bool Open(const WindowOptions& options, std::string& error);

    // Takes every pending event; false once the player closed the window.
    bool Poll(Input& input, double dt);
    void Swap();
    // The drawable size in pixels (differs from the window size on high-DPI screens).
    void DrawableSize(int& w, int& h) const;
    // Drawable pixels per window unit (2 on a high-DPI screen).
    float PixelRatio() const;
    // The window is minimised: the player cannot see it.
    bool minimized() const;
    // Shown on the screen (not unmapped), and holding the keyboard's focus.
    bool shown() const;
    bool focused() const;
    void ToggleFullscreen();
    // Waits so that frames start every 1/fps seconds; returns the seconds since the last call.
    double Pace(int fps);
    // Seconds the last Pace spun for the frame's exact start.
    double lastSpin() const { return pacer_.lastSpin(); }

private:
    void StartControllers();
    void OpenController(int index);
    void UpdateTilt(Input& input, double dt);
    void OnKeyDown(Input& input, int sym, int mod, bool repeat);
    // Window coordinates (SDL's mouse events) to drawable pixels.
    Vec2 ToPixels(int x, int y) const;
    // A touch's pointer id: the lowest free one from 1, kept while the finger is down.
    int FingerPointer(std::int64_t finger, bool down);
    void ReleaseFinger(std::int64_t finger);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    SDL_GameController* controller_ = nullptr;
    bool controllerHasMotion_ = false;
    bool controllersStarted_ = false;  // looked for (after the first frame)
    bool controllersOn_ = false;       // and SDL's controller system is running
    bool left_ = false, right_ = false;
    float stickX_ = 0;
    float keyTilt_ = 0;
    bool emulating_ = false;  // the keys or the stick tilted the phone last frame
    bool textInput_ = false;
    std::vector<std::pair<std::int64_t, int>> fingers_;
    std::uint64_t lastTick_ = 0;
    FramePacer pacer_;
};

}  // namespace rw
