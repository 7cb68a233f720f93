// What a platform provides the game: one class, a line of contract per service. The desktop
// (backend/sdl), the browser page (backend/web) and the test runner (backend/headless) each
// implement it once, and the one host loop (app/Host.h) is the only caller.
//
// Threads: every call is made on the game thread (the one that runs the loop), unless its line
// says otherwise. A backend that has threads of its own (the audio device) says so where it
// starts them, and never calls into the engine from them.
#pragma once

#include <memory>
#include <string>

namespace rw {

class Input;
class KeyValueStore;
class Mixer;

// The graphics a backend's context speaks; None: there is nothing to draw into.
enum class Graphics { None, Gl33, Gles3 };

// What the tilt sensor has said so far. A browser may ask the player before it gives one, or
// have none at all; a desktop's tilt (a pad's sensor, or emulated from keys) always reports.
enum class TiltSensorState {
    Silent,     // nothing usable yet (a browser without a sensor may send one empty event)
    Reporting,  // a gravity vector came
    Asking,     // the platform is asking the player for permission
    Refused,    // the player or the platform said no
};

// Platform events that cannot wait for the next frame (a hidden page stops sending frames).
// The backend calls these on the game thread, between two frames, never inside one.
class HostListener {
public:
    virtual ~HostListener() = default;
    // The player can no longer see the game (true), or can again (false).
    virtual void OnVisibility(bool hidden) {}
    // Inside the handler of a tap, click or key press, where a browser allows what needs a
    // player's gesture (sound, the motion sensor, a new tab).
    virtual void OnGesture() {}
};

class Host {
public:
    virtual ~Host() = default;

    // Events and input: moves every pending event into input's queue, which the next engine
    // frame takes whole (the frame's input record); dt is the frame's length, for inputs that
    // ease over time. False once the player closed the game (the window, the OS's quit).
    virtual bool Poll(Input& input, double dt) = 0;
    // Where the platform's own events go; null stops them. The listener outlives the host's use.
    virtual void SetListener(HostListener* listener) = 0;

    // The drawable's size in pixels (0 x 0 with nothing to draw into).
    virtual void DrawableSize(int& width, int& height) const = 0;
    // Drawable pixels per window (or CSS) unit: 2 on most phones, 1 with no window.
    virtual float PixelRatio() const = 0;
    // The context current on the game thread, or None; fixed once the host is open.
    virtual Graphics graphics() const = 0;
    // Shows what was drawn since the last call.
    virtual void Present() = 0;

    // Seconds on a monotonic clock; any thread.
    virtual double Now() const = 0;
    // Waits until the next frame is due at fps frames a second (where the platform does not pace
    // frames itself) and returns the seconds since the last call: the frame's time step.
    virtual double NextFrame(int fps) = 0;
    // True where the GL's work is done after a frame returns, elsewhere (a browser's GPU
    // process): the frame's own time does not show it, only a next frame that comes late.
    virtual bool GlWorkAfterFrame() const { return false; }

    // Starts the audio device, which pulls from mixer on its own thread from then on (no device:
    // the mixer keeps time by itself). False with a message when no sound will be made; the game
    // still runs. At most once.
    virtual bool OpenAudio(Mixer& mixer, std::string& error) = 0;
    // Stops the device; once it returns, no thread touches the mixer again (it may go).
    virtual void CloseAudio() = 0;
    // True once the device pulls from the mixer (a browser starts it at the first gesture).
    virtual bool audioStarted() const = 0;

    // The tilt sensor's state, and the Now() seconds when listening began or was allowed.
    virtual TiltSensorState tiltSensor() const = 0;
    virtual double tiltSensorSince() const = 0;
    // Asks for the tilt sensor where the platform wants the player's permission; call it from
    // HostListener::OnGesture. Elsewhere it changes nothing.
    virtual void RequestTiltSensor() = 0;

    // The saved state: the folder's store on the desktop (empty folder: kept in memory only),
    // the page's own storage in a browser. A problem with the files is logged and the game starts
    // on what could be kept; null only when another running game holds the folder, with why and
    // what to do in `refusal`.
    virtual std::unique_ptr<KeyValueStore> OpenStore(const std::string& folder,
                                                     std::string& refusal) = 0;

    // Opens an address in the player's browser, without a shell; false when it could not.
    virtual bool OpenUrl(const std::string& url) = 0;

    // Whether the player cannot see the game now (a hidden page, a minimised window).
    virtual bool hidden() const = 0;

    // Ends the program's loop: true when the platform stops calling it, false where a program
    // cannot close itself (a browser page) and the game goes on.
    virtual bool Quit() = 0;
};

}  // namespace rw
