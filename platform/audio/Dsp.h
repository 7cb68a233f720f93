// The building blocks of synthesised sound: band-limited oscillators, a state-variable filter,
// envelopes, noise, a stereo mix with delay and reverb sends, the effects that read them, and
// the beat grid that scores are written on. Every voice renders once into a mono take that a
// session mixes in at each place it is played. Sounds are made at start-up, not on the audio
// thread: nothing here is real-time safe. The per-sample pieces are inline so voices built from
// them run as fast as if written in place.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "platform/audio/Mixer.h"

namespace rw::dsp {

inline constexpr int kRate = Mixer::kSampleRate;
inline constexpr float kInvRate = 1.0f / kRate;
inline constexpr float kPi = std::numbers::pi_v<float>;

// One cycle of a sine, read with linear interpolation: a table look-up instead of sin() per
// sample. Phases are in cycles and must not be negative.
class SineTable {
public:
    static constexpr int kSize = 2048;
    SineTable() {
        for (int i = 0; i <= kSize; ++i)
            t_[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kSize));
    }
    float operator()(float phase) const {
        const float x = phase * kSize;
        const int i = static_cast<int>(x);
        const float f = x - static_cast<float>(i);
        const int j = i & (kSize - 1);
        return t_[j] + f * (t_[j + 1] - t_[j]);
    }

private:
    std::array<float, kSize + 1> t_;
};

inline const SineTable kSine;

inline float Hz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

inline float Decay(float seconds) {
    return std::exp(-1.0f / (seconds * kRate));
}

inline int Frames(float seconds) {
    return static_cast<int>(seconds * kRate);
}

// Gentle saturation: straight for small signals, rounding off to 1 at 1.5.
inline float Soft(float x) {
    x = std::clamp(x * (2.0f / 3.0f), -1.0f, 1.0f);
    return 1.5f * x - 0.5f * x * x * x;
}

// Keeps a phase that moves less than a cycle a sample within [0, 1).
inline void Wrap(float& phase) {
    if (phase >= 1.0f) phase -= 1.0f;
}

struct Noise {
    std::uint32_t state;
    float operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<std::int32_t>(state)) * 4.656612875e-10f;
    }
};

// The correction that takes the step out of a sawtooth's reset (polynomial band-limited step),
// so high notes do not alias into noise.
inline float Blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

inline float Saw(float phase, float inc) {
    return 2.0f * phase - 1.0f - Blep(phase, inc);
}

// A pulse as the difference of two saws, width the high part of the cycle.
inline float Pulse(float phase, float inc, float width) {
    float other = phase + 1.0f - width;
    if (other >= 1.0f) other -= 1.0f;
    return Saw(phase, inc) - Saw(other, inc);
}

// State-variable filter (trapezoidal, stays stable while its cutoff moves).
struct Filter {
    float ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
    float band = 0;
    void Tune(float hz, float q) {
        const float g = std::tan(kPi * std::clamp(hz, 10.0f, 0.45f * kRate) * kInvRate);
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    float Low(float v0) {
        const float v3 = v0 - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        band = v1;
        return v2;
    }
    float Band(float v0) {
        Low(v0);
        return band;
    }
    float High(float v0) {
        const float low = Low(v0);
        return v0 - k * band - low;
    }
};

// Attack, a fall towards the sustain level while the key is held, then a straight release to
// silence, so every note ends on an exact zero.
class Envelope {
public:
    Envelope(float attack, float decay, float sustain, float release, int gate)
        : attack_(std::max(1, Frames(attack))),
          gate_(std::max(gate, attack_)),
          release_(std::max(1, Frames(release))),
          sustain_(sustain),
          coef_(Decay(decay)) {}
    int length() const { return gate_ + release_; }
    float Next() {
        float v;
        if (n_ < attack_) {
            v = static_cast<float>(n_ + 1) / static_cast<float>(attack_);
        } else if (n_ < gate_) {
            v = sustain_ + (1.0f - sustain_) * fall_;
            fall_ *= coef_;
            held_ = v;
        } else {
            v = held_ * (1.0f - static_cast<float>(n_ - gate_) / static_cast<float>(release_));
        }
        ++n_;
        return v;
    }

private:
    int attack_, gate_, release_;
    float sustain_, coef_;
    float fall_ = 1, held_ = 1;
    int n_ = 0;
};

// Where a voice goes: its level on the left and right of the dry mix and its sends to the delay
// and the reverb.
struct Route {
    float left, right, delay, reverb;
};

// pan from -1 (left) to 1 (right), at equal power; the centre keeps the level on both sides.
inline Route Place(float level, float pan, float delay = 0, float reverb = 0) {
    const float a = (pan + 1.0f) * kPi / 4.0f;
    return {level * std::sqrt(2.0f) * std::cos(a), level * std::sqrt(2.0f) * std::sin(a),
            level * delay, level * reverb};
}

// A sound rendered once, mono, ready to be mixed in wherever the score asks for it.
using Take = std::vector<float>;

// Renders voice(n) for every sample n of a take, then fades its last 5 ms so that a sound cut
// at its length never clicks. The voice is a template argument, so it is inlined, not called.
template <class Voice>
Take Record(int length, Voice&& voice) {
    Take take(static_cast<std::size_t>(std::max(length, 0)));
    for (int n = 0; n < length; ++n) take[n] = voice(n);
    const int fade = std::min(Frames(0.005f), length);
    for (int k = 0; k < fade; ++k) take[length - 1 - k] *= static_cast<float>(k) / fade;
    return take;
}

inline void Accumulate(float* __restrict to, const float* __restrict from, int n, float gain) {
    for (int k = 0; k < n; ++k) to[k] += from[k] * gain;
}

// A sound mixed whole: the dry mix and the two effect sends, the loop and the tail after it. For
// the short one-shots; a song is mixed by a Session, a block at a time.
struct Mix {
    explicit Mix(int loopFrames, int tailFrames)
        : loop(loopFrames),
          frames(loopFrames + tailFrames),
          l(frames),
          r(frames),
          delay(frames),
          reverb(frames) {}

    void Add(int start, const Take& take, const Route& route) {
        const int n = std::min(static_cast<int>(take.size()), frames - start);
        if (start < 0 || n <= 0) return;
        // Plain loops over distinct buffers: each becomes vector code.
        Accumulate(l.data() + start, take.data(), n, route.left);
        Accumulate(r.data() + start, take.data(), n, route.right);
        if (route.delay != 0) Accumulate(delay.data() + start, take.data(), n, route.delay);
        if (route.reverb != 0) Accumulate(reverb.data() + start, take.data(), n, route.reverb);
    }

    int loop, frames;
    std::vector<float> l, r, delay, reverb;
};

// A stretch of a song being made: the dry mix and the two effect sends.
struct Block {
    explicit Block(int size) : l(size), r(size), delay(size), reverb(size) {}
    void Clear(int frames) {
        n = frames;
        std::fill_n(l.begin(), n, 0.0f);
        std::fill_n(r.begin(), n, 0.0f);
        std::fill_n(delay.begin(), n, 0.0f);
        std::fill_n(reverb.begin(), n, 0.0f);
    }
    int n = 0;
    std::vector<float> l, r, delay, reverb;
};

// Echoes that bounce between left and right, each darker than the last; some of every echo
// goes on into the reverb. Reads a block's delay send; keeps its echoes from block to block.
class PingPong {
public:
    PingPong(int delayFrames, float feedback, float level, float toReverb);
    void operator()(Block& b);

private:
    std::vector<float> left_, right_;
    float feedback_, level_, toReverb_;
    float dampL_ = 0, dampR_ = 0;
    int k_ = 0;
};

// A small hall: parallel damped combs shared by both sides, then a different chain of all-pass
// diffusers for each side so left and right do not match. Reads a block's reverb send.
class Reverb {
public:
    Reverb(float level, float size, float damp);
    ~Reverb();
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;
    void operator()(Block& b);

private:
    struct Lines;
    std::unique_ptr<Lines> lines_;
    float level_, size_, damp_;
};

// A song being recorded. Scores repeat themselves (the same kick eighty times, the same chord
// every fourth bar), so every distinct note is rendered once, and the score keeps only where
// each repeat goes and how loud. The song is mixed a block at a time: a whole song of float
// buffers would be tens of megabytes for a clip kept in a few.
class Session {
public:
    Session(int loopFrames, int tailFrames) : loop_(loopFrames), frames_(loopFrames + tailFrames) {}

    template <class Make>
    void Play(int start, const Route& route, std::uint64_t key, Make&& make) {
        auto it = takes_.find(key);
        if (it == takes_.end()) it = takes_.emplace(key, make()).first;
        const int n = std::min(static_cast<int>(it->second.size()), frames_ - start);
        if (start < 0 || n <= 0) return;
        score_.push_back({start, n, &it->second, route});
    }
    // The effects the mix goes through, the echoes first (they feed the reverb).
    void SetPingPong(int delayFrames, float feedback, float level, float toReverb) {
        echo_ = {delayFrames, feedback, level, toReverb};
    }
    void SetReverb(float level, float size, float damp) { hall_ = {level, size, damp}; }

    // Folds the tail back onto the start, so the loop's end runs into its beginning exactly as
    // it would if it had been playing all along (all the voices and effects are linear), then
    // scales the loop to the peak and interleaves it. The peak is known only once the whole
    // song has been heard, so the song is mixed twice: once for its peak, once into the clip.
    // compact keeps the clip in its 16-bit form, made straight from the mix.
    AudioClip Finish(const char* name, float peak, bool compact = false);

private:
    struct Placed {
        int start, frames;
        const Take* take;
        Route route;
    };
    struct EchoSettings {
        int delayFrames = 0;
        float feedback = 0, level = 0, toReverb = 0;
    };
    struct HallSettings {
        float level = 0, size = 0, damp = 0;
    };
    // Mixes the song from its start up to frame `end`, handing each finished block to
    // sink(first frame, block).
    template <class Sink>
    void MixBlocks(int end, Sink&& sink) const;

    int loop_, frames_;
    std::unordered_map<std::uint64_t, Take> takes_;
    std::vector<Placed> score_;
    EchoSettings echo_;
    HallSettings hall_;
};

// A rising ramp over the first frames of a voice, so even a drum starts from zero.
inline float Onset(int n, int frames) {
    return n < frames ? static_cast<float>(n) / static_cast<float>(frames) : 1.0f;
}

// Folds the tail back onto the start (see Session::Finish), scales the sound to the peak and
// interleaves it. A one-shot has no tail to fold. compact keeps the clip in its 16-bit form.
AudioClip Finish(const char* name, Mix& m, float peak, bool compact = false);

// Beats to frames at a tempo.
struct Grid {
    int beat;  // frames
    int At(float beats) const { return static_cast<int>(std::lround(beats * beat)); }
};

struct Note {
    float beat, length, note;  // beat within the bar
};

// A little unevenness in how hard each note is struck, the same every time the song is made.
struct Feel {
    Noise noise{0x2545F491u};
    float operator()(float amount) { return 1.0f + amount * noise(); }
};

// Plays one bar of a melody.
template <class Voice>
void Phrase(const Grid& grid, float bar, std::initializer_list<Note> notes, Voice&& voice) {
    for (const Note& n : notes) voice(grid.At(bar * 4 + n.beat), grid.At(n.length), n.note);
}

}  // namespace rw::dsp
