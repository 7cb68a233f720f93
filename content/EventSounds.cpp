#include <algorithm>
#include <cmath>

#include "content/Synth.h"
#include "platform/audio/Dsp.h"
#include "platform/audio/Mixer.h"

namespace rw::synth {

namespace {

using namespace dsp;

// A bell-like tone: a sine with a soft partial an octave and a fifth up, struck and ringing out.
Take Chime(float note, float seconds, float decay, float partial = 0.3f) {
    const float inc = Hz(note) * kInvRate;
    const float ac = Decay(decay);
    const int attack = Frames(0.003f);
    float phase = 0, upper = 0, amp = 1;
    return Record(Frames(seconds), [&](int n) {
        const float v = (kSine(phase) + partial * kSine(upper)) * amp * Onset(n, attack);
        phase += inc;
        Wrap(phase);
        upper += 3.0f * inc;
        Wrap(upper);
        amp *= ac;
        return v;
    });
}

// A soft square, filtered round, for the brighter notes of the fanfares.
Take Square(float note, float seconds, float decay) {
    const float inc = Hz(note) * kInvRate;
    const float ac = Decay(decay);
    const int attack = Frames(0.004f);
    Filter lp;
    lp.Tune(3200, 0.7f);
    float phase = 0, amp = 1;
    return Record(Frames(seconds), [&](int n) {
        const float v = lp.Low(Pulse(phase, inc, 0.5f)) * amp * Onset(n, attack);
        phase += inc;
        Wrap(phase);
        amp *= ac;
        return v;
    });
}

}  // namespace

AudioClip Tap() {
    // A short wooden tick: a high sine that drops a little as it dies, 40 ms in all.
    const float ac = Decay(0.012f);
    const int attack = Frames(0.001f);
    float phase = 0, amp = 1;
    const Take take = Record(Frames(0.04f), [&](int n) {
        const float t = static_cast<float>(n) * kInvRate;
        const float v = kSine(phase) * amp * Onset(n, attack);
        phase += (1500.0f - 4000.0f * t) * kInvRate;
        Wrap(phase);
        amp *= ac;
        return v;
    });
    Mix m(static_cast<int>(take.size()), 0);
    m.Add(0, take, Place(1.0f, 0));
    return Finish(kTap, m, 0.22f);
}

AudioClip SlowDownPickup() {
    // Time stretching: a warm tone gliding down an octave with a slow wobble, like a tape
    // winding down, over a soft low chime.
    const float ac = Decay(0.25f);
    const int attack = Frames(0.01f);
    float phase = 0, wobble = 0, amp = 1;
    Filter lp;
    lp.Tune(1800, 0.8f);
    const Take glide = Record(Frames(0.5f), [&](int n) {
        const float t = static_cast<float>(n) * kInvRate;
        const float hz =
            880.0f * std::exp2(-std::min(t / 0.4f, 1.0f)) * (1.0f + 0.03f * kSine(wobble));
        const float v = lp.Low(Saw(phase, hz * kInvRate)) * amp * Onset(n, attack);
        phase += hz * kInvRate;
        Wrap(phase);
        wobble += 7.0f * kInvRate;
        Wrap(wobble);
        amp *= ac;
        return v;
    });
    Mix m(Frames(0.55f), 0);
    m.Add(0, glide, Place(0.8f, 0));
    m.Add(Frames(0.05f), Chime(57, 0.5f, 0.15f), Place(0.5f, 0));
    return Finish(kSlowDownPickup, m, 0.45f);
}

AudioClip MagnetPickup() {
    // A magnetic zing: a metallic FM tone that sweeps up quickly, answered by a second, higher one.
    auto zing = [](float from, float to) {
        const float ac = Decay(0.09f);
        const int attack = Frames(0.003f);
        float phase = 0, mod = 0, amp = 1;
        return Record(Frames(0.22f), [&](int n) {
            const float t = static_cast<float>(n) * kInvRate;
            const float hz = from * std::exp2(std::log2(to / from) * std::min(t / 0.08f, 1.0f));
            const float v = kSine(phase + 0.6f * amp * kSine(mod) + 4.0f) * amp * Onset(n, attack);
            phase += hz * kInvRate;
            Wrap(phase);
            mod += 1.41f * hz * kInvRate;
            Wrap(mod);
            amp *= ac;
            return v;
        });
    };
    Mix m(Frames(0.32f), 0);
    m.Add(0, zing(500, 1000), Place(0.9f, -0.3f));
    m.Add(Frames(0.09f), zing(750, 1500), Place(0.8f, 0.3f));
    return Finish(kMagnetPickup, m, 0.45f);
}

AudioClip Buy() {
    // The till: three quick rising coin notes and a bright chime on top.
    Mix m(Frames(0.6f), 0);
    const float notes[] = {76, 80, 83};
    for (int k = 0; k < 3; ++k)
        m.Add(Frames(0.06f * static_cast<float>(k)), Square(notes[k], 0.2f, 0.08f),
              Place(0.55f, 0));
    m.Add(Frames(0.18f), Chime(88, 0.42f, 0.14f), Place(0.7f, 0));
    return Finish(kBuy, m, 0.5f);
}

AudioClip Revive() {
    // Back to life: a major arpeggio rising through two octaves, each note a ringing chime.
    Mix m(Frames(0.8f), 0);
    const float notes[] = {60, 64, 67, 72, 76, 79};
    for (int k = 0; k < 6; ++k)
        m.Add(Frames(0.05f * static_cast<float>(k)), Chime(notes[k], 0.5f, 0.16f),
              Place(0.5f, static_cast<float>(k % 2) * 0.4f - 0.2f));
    return Finish(kRevive, m, 0.5f);
}

AudioClip SpeedUp() {
    // A whoosh whose band rises, with a short rising tone in it: the game has stepped up.
    Noise noise{0x2545F491u};
    Filter bp;
    const int attack = Frames(0.06f);
    const float ac = Decay(0.09f);
    float phase = 0, amp = 1;
    const Take take = Record(Frames(0.36f), [&](int n) {
        const float t = static_cast<float>(n) * kInvRate;
        if (n % 16 == 0) bp.Tune(600.0f * std::exp2(t / 0.12f), 2.0f);
        const float hz = 440.0f * std::exp2(t / 0.2f);
        float v = (0.8f * bp.Band(noise()) + 0.3f * kSine(phase)) * Onset(n, attack);
        if (n >= attack) {
            v *= amp;
            amp *= ac;
        }
        phase += hz * kInvRate;
        Wrap(phase);
        return v;
    });
    Mix m(static_cast<int>(take.size()), 0);
    m.Add(0, take, Place(1.0f, 0));
    return Finish(kSpeedUp, m, 0.3f);
}

AudioClip NewBest() {
    // A short fanfare: three quick notes up to a held chord of square and chime.
    Mix m(Frames(1.1f), 0);
    const float lead[] = {72, 76, 79};
    for (int k = 0; k < 3; ++k)
        m.Add(Frames(0.09f * static_cast<float>(k)), Square(lead[k], 0.16f, 0.07f), Place(0.5f, 0));
    const int held = Frames(0.27f);
    for (float note : {72.0f, 76.0f, 79.0f, 84.0f}) {
        m.Add(held, Square(note, 0.8f, 0.3f), Place(0.25f, 0));
        m.Add(held, Chime(note + 12, 0.8f, 0.25f), Place(0.25f, 0));
    }
    return Finish(kNewBest, m, 0.55f);
}

}  // namespace rw::synth
