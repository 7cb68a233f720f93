// The platform mixer heard through Web Audio. Browsers let a page make sound only once the player
// has touched it, so Start() belongs in a gesture's handler; until then the mixer advances
// silently on the game's clock, as it does headless.
#pragma once

namespace rw {

class Mixer;

class WebAudio {
public:
    explicit WebAudio(Mixer& mixer) : mixer_(&mixer) {}
    ~WebAudio();
    WebAudio(const WebAudio&) = delete;
    WebAudio& operator=(const WebAudio&) = delete;

    // Creates (or resumes) the page's audio context; false when the browser has no Web Audio.
    bool Start();
    // While the page is hidden the sound stops with the game.
    void Suspend();
    void Resume();
    bool started() const { return started_; }

    // The browser's pull: `frames` frames of interleaved stereo at the mixer's rate, into a
    // buffer that lives as long as this object.
    const float* Pull(int frames);

private:
    Mixer* mixer_;
    bool started_ = false;
    // The browser would not give a context: asking again at every tap would only fail again.
    bool refused_ = false;
    static constexpr int kMostFrames = 8192;
    float buffer_[kMostFrames * 2] = {};
};

}  // namespace rw
