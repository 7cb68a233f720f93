#include "content/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <future>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/Text.h"
#include "platform/audio/Dsp.h"
#include "platform/audio/Mixer.h"

namespace rw {
namespace synth {
namespace {

using namespace dsp;

// Filters and pitch move this often (in samples): smooth to the ear, a sixteenth of the cost.
constexpr int kControl = 16;

// What a take is of, so that a note played again is mixed from the first rendering of it.
enum class Part : std::uint8_t {
    Kick,
    Snare,
    Hat,
    Crash,
    Tom,
    Rim,
    Shaker,
    Bass,
    Arp,
    Lead,
    Pad,
    Keys,
    Bell
};

std::uint64_t Key(Part part, float note, int gate = 0, int variant = 0) {
    return static_cast<std::uint64_t>(part) << 56 |
           static_cast<std::uint64_t>(std::lround(note * 8) & 0xffff) << 40 |
           static_cast<std::uint64_t>(variant & 0xff) << 32 | static_cast<std::uint32_t>(gate);
}

// ---- Drums -------------------------------------------------------------------------------------

struct KickSound {
    float top = 150, bottom = 48;  // pitch sweep, Hz
    float sweep = 0.035f;          // seconds for the sweep to fall by e
    float decay = 0.14f;
    float drive = 1.6f;
};

Take Kick(const KickSound& k) {
    const float pc = Decay(k.sweep), ac = Decay(k.decay);
    const int attack = Frames(0.001f);
    float p = 1, a = 1, phase = 0;
    return Record(Frames(k.decay * 5), [&](int n) {
        const float v = Soft(kSine(phase) * a * Onset(n, attack) * k.drive);
        phase += (k.bottom + (k.top - k.bottom) * p) * kInvRate;
        Wrap(phase);
        p *= pc;
        a *= ac;
        return v;
    });
}

struct SnareSound {
    float tone = 185;
    float body = 0.045f, rattle = 0.07f;  // decays of the drum's body and its wires
    float wires = 0.8f;                   // level of the wires against the body
    float bright = 1800;                  // wires above this
};

Take Snare(const SnareSound& s, std::uint32_t seed) {
    Filter hp;
    hp.Tune(s.bright, 0.7f);
    Noise noise{seed * 2654435761u | 1u};
    const float bc = Decay(s.body), nc = Decay(s.rattle), pc = Decay(0.02f);
    const int attack = Frames(0.001f);
    float b = 1, w = 1, phase = 0, pitch = 1;
    return Record(Frames(std::max(s.body, s.rattle) * 5), [&](int n) {
        const float v =
            (kSine(phase) * b * 0.7f + hp.High(noise()) * w * s.wires) * Onset(n, attack);
        phase += s.tone * (1.0f + 0.4f * pitch) * kInvRate;
        Wrap(phase);
        pitch *= pc;
        b *= bc;
        w *= nc;
        return v;
    });
}

// Noise above a cutoff with an attack and an exponential fall: hats, shakers, cymbals.
Take Hiss(float cutoff, float attack, float decay, std::uint32_t seed) {
    Filter hp;
    hp.Tune(cutoff, 0.8f);
    Noise noise{seed * 2654435761u | 1u};
    const int rise = std::max(1, Frames(attack));
    const float c = Decay(decay);
    float a = 1;
    return Record(Frames(attack + decay * 5), [&](int n) {
        const float v = hp.High(noise()) * a * Onset(n, rise);
        if (n >= rise) a *= c;
        return v;
    });
}

Take Tom(float hz) {
    return Kick(KickSound{hz * 1.8f, hz, 0.04f, 0.12f, 1.2f});
}

// A stick on the rim: a knock of tuned noise and a short high tone.
Take Rim(std::uint32_t seed) {
    Filter bp;
    bp.Tune(1900, 4.0f);
    Noise noise{seed * 2654435761u | 1u};
    const float c = Decay(0.012f);
    const int attack = Frames(0.0005f);
    float a = 1, phase = 0;
    return Record(Frames(0.07f), [&](int n) {
        const float v = (bp.Band(noise()) * 2.5f + kSine(phase) * 0.6f) * a * Onset(n, attack);
        phase += 1250.0f * kInvRate;
        Wrap(phase);
        a *= c;
        return v;
    });
}

// ---- Pitched voices ----------------------------------------------------------------------------

// The run's bass: a saw and a sine an octave down through a resonant low-pass that snaps shut
// after every note.
Take SawBass(int gate, float note) {
    Envelope env(0.003f, 0.25f, 0.75f, 0.02f, gate);
    const float inc = Hz(note) * kInvRate;
    const float cc = std::pow(Decay(0.07f), kControl);
    float phase = 0, sub = 0, cut = 1;
    Filter lp;
    return Record(env.length(), [&](int n) {
        if (n % kControl == 0) {
            lp.Tune(130.0f + 2400.0f * cut, 2.6f);
            cut *= cc;
        }
        const float v = lp.Low(Saw(phase, inc) + 0.5f * kSine(sub));
        phase += inc;
        Wrap(phase);
        sub += 0.5f * inc;
        Wrap(sub);
        return Soft(1.4f * v) * env.Next();
    });
}

// The run's arpeggio: a narrow pulse plucked through a closing filter.
Take Pluck(float note) {
    const float inc = Hz(note) * kInvRate;
    const float cc = std::pow(Decay(0.045f), kControl), ac = Decay(0.08f);
    const int attack = Frames(0.002f);
    float phase = 0, cut = 1, amp = 1;
    Filter lp;
    return Record(Frames(0.3f), [&](int n) {
        if (n % kControl == 0) {
            lp.Tune(500.0f + 5200.0f * cut, 1.5f);
            cut *= cc;
        }
        const float v = lp.Low(Pulse(phase, inc, 0.3f)) * amp * Onset(n, attack);
        phase += inc;
        Wrap(phase);
        amp *= ac;
        return v;
    });
}

// The run's lead: two saws a few cents apart, a filter that opens on the attack, and vibrato
// that comes in once a note is held.
Take Lead(int gate, float note) {
    Envelope env(0.006f, 0.3f, 0.7f, 0.12f, gate);
    const float base = Hz(note) * kInvRate;
    const float spread = std::exp2(0.07f / 12.0f);
    const float cc = std::pow(Decay(0.18f), kControl);
    const int vibratoIn = Frames(0.15f), vibratoFull = Frames(0.45f);
    float p1 = 0, p2 = 0.37f, cut = 1, lfo = 0, inc1 = base, inc2 = base;
    Filter lp;
    return Record(env.length(), [&](int n) {
        if (n % kControl == 0) {
            lp.Tune(1600.0f + 3800.0f * cut, 1.1f);
            cut *= cc;
            const float depth = 0.2f * std::clamp(static_cast<float>(n - vibratoIn) /
                                                      static_cast<float>(vibratoFull - vibratoIn),
                                                  0.0f, 1.0f);
            const float bend = std::exp2(depth * kSine(lfo) / 12.0f);
            inc1 = base * bend * spread;
            inc2 = base * bend / spread;
            lfo += 5.5f * kControl * kInvRate;
            Wrap(lfo);
        }
        const float v = lp.Low(Saw(p1, inc1) + Saw(p2, inc2));
        p1 += inc1;
        Wrap(p1);
        p2 += inc2;
        Wrap(p2);
        return v * env.Next();
    });
}

// A warm bed: two detuned saws under a fixed low-pass, slow to rise and slow to fade.
Take Pad(int gate, float note, float cutoff) {
    Envelope env(0.5f, 1.5f, 0.8f, 0.7f, gate);
    const float base = Hz(note) * kInvRate;
    const float spread = std::exp2(0.1f / 12.0f);
    const float inc1 = base * spread, inc2 = base / spread;
    float p1 = 0.13f, p2 = 0.71f;
    Filter lp;
    lp.Tune(cutoff, 0.7f);
    return Record(env.length(), [&](int) {
        const float v = lp.Low(Saw(p1, inc1) + Saw(p2, inc2));
        p1 += inc1;
        Wrap(p1);
        p2 += inc2;
        Wrap(p2);
        return v * env.Next();
    });
}

// Two-operator FM: a sine bent by another sine at ratio times its pitch, the bending (brightness)
// falling from start to rest with a time constant. Electric piano at ratio 1, bells above.
struct FmSound {
    float ratio = 1;
    float brightness = 0.4f, rest = 0.04f, fall = 0.35f;  // modulation depth in cycles
    float decay = 1.6f, release = 0.3f;
    float octave = 0;  // level of a pure partial an octave up, for shimmer
};

Take Fm(int gate, float note, const FmSound& s) {
    Envelope env(0.002f, s.decay, 0.0f, s.release, gate);
    const float inc = Hz(note) * kInvRate;
    const float bc = std::pow(Decay(s.fall), kControl), sc = std::pow(Decay(0.3f), kControl);
    float carrier = 0, mod = 0, bright = 1, up = 0, shimmer = 1, depth = s.brightness;
    return Record(env.length(), [&](int n) {
        if (n % kControl == 0) {
            depth = s.rest + (s.brightness - s.rest) * bright;
            bright *= bc;
            shimmer *= sc;
        }
        float v = kSine(carrier + depth * kSine(mod) + 4.0f);
        if (s.octave > 0) v += s.octave * shimmer * kSine(up);
        carrier += inc;
        Wrap(carrier);
        mod += inc * s.ratio;
        Wrap(mod);
        up += 2.0f * inc;
        Wrap(up);
        return v * env.Next();
    });
}

// The menus' bass: a sine with a touch of its octave, round and soft-edged.
Take SineBass(int gate, float note) {
    Envelope env(0.01f, 0.8f, 0.6f, 0.1f, gate);
    const float inc = Hz(note) * kInvRate;
    float phase = 0, up = 0;
    return Record(env.length(), [&](int) {
        const float v = kSine(phase) + 0.2f * kSine(up);
        phase += inc;
        Wrap(phase);
        up += 2.0f * inc;
        Wrap(up);
        return v * env.Next();
    });
}

}  // namespace

namespace {
constexpr int kGameBars = 20;
constexpr Grid kGameGrid{kRate * 60 / 150};
constexpr int kMenuBars = 12;
constexpr Grid kMenuGrid{kRate * 60 / 90};
}  // namespace

std::int64_t GameSongFrames() {
    return kGameGrid.At(kGameBars * 4.0f);
}

std::int64_t MenuSongFrames() {
    return kMenuGrid.At(kMenuBars * 4.0f);
}

AudioClip GameSong(bool compact) {
    constexpr int kBars = kGameBars;
    const Grid grid = kGameGrid;
    Session s(grid.At(kBars * 4.0f), Frames(4.0f));
    Feel feel;

    // i - VI - III - VII, once a bar: Am F C G.
    const float roots[4] = {45, 41, 48, 43};
    const float arps[4][4] = {
        {69, 72, 76, 81}, {65, 69, 72, 77}, {67, 72, 76, 79}, {67, 71, 74, 79}};
    const float pads[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62}};
    const int arpOrder[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3};
    const int octaves[8] = {0, 0, 12, 0, 0, 12, 0, 12};

    const KickSound kick;
    const SnareSound snare;
    const int bassGate = grid.At(0.36f), padGate = grid.At(3.8f);
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = bar % 4;
        const bool breakdown = bar < 4;
        const float b0 = bar * 4.0f;
        for (int e = 0; e < 8; ++e) {
            const float note = roots[chord] + octaves[e];
            s.Play(grid.At(b0 + e * 0.5f), Place(0.30f * feel(0.08f), 0, 0, 0.02f),
                   Key(Part::Bass, note, bassGate), [&] { return SawBass(bassGate, note); });
        }
        for (int i = 0; i < 16; ++i) {
            const float note = arps[chord][arpOrder[i]];
            s.Play(grid.At(b0 + i * 0.25f),
                   Place((breakdown ? 0.13f : 0.085f) * feel(0.15f), i % 2 ? 0.45f : -0.45f, 0.5f,
                         0.3f),
                   Key(Part::Arp, note), [&] { return Pluck(note); });
        }
        if (bar >= 12)
            for (float note : pads[chord])
                s.Play(grid.At(b0), Place(0.05f, 0, 0.2f, 0.8f), Key(Part::Pad, note, padGate),
                       [&] { return Pad(padGate, note + 12, 2200); });

        for (int beat = 0; beat < 4; ++beat)
            s.Play(grid.At(b0 + beat), Place(0.62f, 0), Key(Part::Kick, 0),
                   [&] { return Kick(kick); });
        if (!breakdown || bar >= 2)
            for (int beat = 1; beat < 4; beat += 2)
                s.Play(grid.At(b0 + beat), Place(0.42f, 0.05f, 0, 0.25f),
                       Key(Part::Snare, 0, 0, beat), [&] { return Snare(snare, beat); });
        for (int i = 0; i < 16; ++i) {
            const bool off = i % 4 == 2;
            const bool open = i == 14 && bar % 2 == 1;
            const int variant = i % 4;
            s.Play(grid.At(b0 + i * 0.25f),
                   Place((off ? 0.16f : 0.07f) * feel(0.2f), 0.3f, 0, 0.1f),
                   Key(Part::Hat, open, 0, variant),
                   [&] { return Hiss(7500, 0.001f, open ? 0.12f : 0.018f, variant); });
        }
        if (bar % 4 == 0)
            for (int side = 0; side < 2; ++side)
                s.Play(grid.At(b0), Place(0.12f, side ? 0.6f : -0.6f, 0, 0.3f),
                       Key(Part::Crash, 0, 0, side),
                       [&] { return Hiss(4500, 0.002f, 0.45f, 977 + side); });
        // Fills lead into the melody and back round to the top.
        if (bar == 3 || bar == 11)
            for (int i = 0; i < 8; ++i)
                s.Play(grid.At(b0 + 2 + i * 0.25f), Place(0.12f + 0.035f * i, 0.05f, 0, 0.25f),
                       Key(Part::Snare, 0, 0, i % 4), [&] { return Snare(snare, i % 4); });
        if (bar == kBars - 1) {
            const float toms[6] = {220, 196, 165, 147, 123, 110};
            for (int i = 0; i < 6; ++i)
                s.Play(grid.At(b0 + 2.5f + i * 0.25f), Place(0.5f, 0.5f - 0.2f * i, 0, 0.2f),
                       Key(Part::Tom, toms[i]), [&] { return Tom(toms[i]); });
        }
    }

    const int release = grid.At(0.08f);
    auto lead = [&](int start, int length, float note) {
        const int gate = length - release;
        s.Play(start, Place(0.16f * feel(0.06f), -0.1f, 0.35f, 0.3f), Key(Part::Lead, note, gate),
               [&] { return Lead(gate, note); });
    };
    // First tune, bars 5 to 12.
    Phrase(grid, 4,
           {{0, 1, 76}, {1, .5f, 76}, {1.5f, .5f, 74}, {2, .5f, 72}, {2.5f, .5f, 74}, {3, 1, 76}},
           lead);
    Phrase(grid, 5, {{0, 1.5f, 77}, {1.5f, .5f, 76}, {2, 1, 72}, {3, 1, 69}}, lead);
    Phrase(grid, 6,
           {{0, 1, 79}, {1, .5f, 76}, {1.5f, .5f, 79}, {2, 1, 84}, {3, .5f, 83}, {3.5f, .5f, 79}},
           lead);
    Phrase(grid, 7, {{0, 1.5f, 74}, {1.5f, .5f, 71}, {2, 1, 74}, {3, 1, 79}}, lead);
    Phrase(grid, 8, {{0, 1, 81}, {1, .5f, 79}, {1.5f, .5f, 76}, {2, 1, 81}, {3, 1, 84}}, lead);
    Phrase(grid, 9, {{0, .5f, 81}, {.5f, .5f, 79}, {1, 1, 77}, {2, 1, 72}, {3, 1, 77}}, lead);
    Phrase(grid, 10,
           {{0, .5f, 76}, {.5f, .5f, 79}, {1, 1, 84}, {2, .5f, 83}, {2.5f, .5f, 79}, {3, 1, 76}},
           lead);
    Phrase(grid, 11, {{0, 2, 74}, {2, 2, 71}}, lead);
    // Second tune, higher and pushed off the beat, bars 13 to 20.
    Phrase(grid, 12,
           {{0, .75f, 81},
            {.75f, .75f, 84},
            {1.5f, .5f, 81},
            {2, .5f, 79},
            {2.5f, .5f, 81},
            {3, 1, 76}},
           lead);
    Phrase(grid, 13,
           {{0, .75f, 77},
            {.75f, .75f, 81},
            {1.5f, .5f, 77},
            {2, .5f, 76},
            {2.5f, .5f, 77},
            {3, 1, 72}},
           lead);
    Phrase(grid, 14,
           {{0, .75f, 79},
            {.75f, .75f, 84},
            {1.5f, .5f, 79},
            {2, .5f, 84},
            {2.5f, .5f, 86},
            {3, 1, 88}},
           lead);
    Phrase(grid, 15, {{0, 1.5f, 86}, {1.5f, .5f, 83}, {2, 1, 79}, {3, 1, 83}}, lead);
    Phrase(grid, 16,
           {{0, .75f, 88},
            {.75f, .75f, 84},
            {1.5f, .5f, 81},
            {2, .5f, 84},
            {2.5f, .5f, 88},
            {3, 1, 86}},
           lead);
    Phrase(grid, 17, {{0, .75f, 84}, {.75f, .75f, 81}, {1.5f, .5f, 77}, {2, 1, 81}, {3, 1, 84}},
           lead);
    Phrase(grid, 18,
           {{0, .5f, 84}, {.5f, .5f, 86}, {1, 1, 88}, {2, .5f, 86}, {2.5f, .5f, 84}, {3, 1, 79}},
           lead);
    Phrase(grid, 19, {{0, 2, 83}, {2, 1, 86}, {3, 1, 83}}, lead);

    s.SetPingPong(grid.At(0.75f), 0.38f, 0.5f, 0.15f);
    s.SetReverb(0.55f, 0.8f, 0.3f);
    return s.Finish(kGameSong, 0.89f, compact);
}

AudioClip MenuSong(bool compact) {
    constexpr int kBars = kMenuBars;
    const Grid grid = kMenuGrid;
    Session s(grid.At(kBars * 4.0f), Frames(4.0f));
    Feel feel;

    // Fmaj7 Am7 Bbmaj7 C, twice, then Dm7 Bbmaj7 Gm7 Csus4.
    const int chordOfBar[kBars] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 2, 5, 6};
    const float voicings[7][4] = {{53, 57, 60, 64}, {55, 57, 60, 64}, {53, 57, 58, 62},
                                  {52, 55, 60, 64}, {53, 57, 60, 62}, {53, 55, 58, 62},
                                  {53, 55, 60, 65}};
    const float roots[7] = {41, 45, 46, 36, 38, 43, 36};

    const FmSound piano{1.0f, 0.32f, 0.035f, 0.35f, 1.8f, 0.35f, 0.0f};
    const KickSound kick{110, 46, 0.03f, 0.2f, 1.1f};
    const int longGate = grid.At(2.4f), shortGate = grid.At(1.4f), padGate = grid.At(3.9f);
    const int bassLong = grid.At(2.3f), bassShort = grid.At(1.3f);
    auto keys = [&](int start, int gate, float note, const Route& route) {
        s.Play(start, route, Key(Part::Keys, note, gate), [&] { return Fm(gate, note, piano); });
    };
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = chordOfBar[bar];
        const float b0 = bar * 4.0f;
        for (int v = 0; v < 4; ++v) {
            const float note = voicings[chord][v];
            const float pan = -0.35f + 0.23f * v;
            keys(grid.At(b0), longGate, note, Place(0.11f * feel(0.1f), pan, 0.1f, 0.4f));
            keys(grid.At(b0 + 2.5f), shortGate, note, Place(0.075f * feel(0.1f), pan, 0.1f, 0.4f));
        }
        for (int v = 1; v < 4; ++v) {
            const float note = voicings[chord][v] + 12;
            s.Play(grid.At(b0),
                   Place(0.035f,
                         v == 1   ? -0.5f
                         : v == 3 ? 0.5f
                                  : 0,
                         0, 0.9f),
                   Key(Part::Pad, note, padGate), [&] { return Pad(padGate, note, 1100); });
        }
        // In the last bar the suspended fourth falls to the third.
        if (bar == kBars - 1)
            keys(grid.At(b0 + 2), grid.At(1.9f), 64, Place(0.08f, 0.2f, 0.1f, 0.4f));
        const float root = roots[chord];
        s.Play(grid.At(b0), Place(0.3f, 0), Key(Part::Bass, root, bassLong),
               [&] { return SineBass(bassLong, root); });
        s.Play(grid.At(b0 + 2.5f), Place(0.2f, 0), Key(Part::Bass, root + 12, bassShort),
               [&] { return SineBass(bassShort, root + 12); });

        // Drums only in the middle eight bars, so the loop breathes at its top.
        if (bar < 4) continue;
        s.Play(grid.At(b0), Place(0.5f, 0), Key(Part::Kick, 0), [&] { return Kick(kick); });
        s.Play(grid.At(b0 + 2.5f), Place(0.38f, 0), Key(Part::Kick, 0), [&] { return Kick(kick); });
        for (int beat = 1; beat < 4; beat += 2)
            s.Play(grid.At(b0 + beat), Place(0.16f, -0.2f, 0, 0.5f), Key(Part::Rim, 0, 0, beat),
                   [&] { return Rim(beat); });
        for (int e = 0; e < 8; ++e) {
            // Swung eighths: the off-beat falls late, at 58 % of the beat.
            const float at = b0 + static_cast<float>(e / 2) + (e % 2 ? 0.58f : 0.0f);
            const int variant = e % 4;
            s.Play(grid.At(at), Place((e % 2 ? 0.07f : 0.045f) * feel(0.25f), 0.4f, 0, 0.2f),
                   Key(Part::Shaker, 0, 0, variant),
                   [&] { return Hiss(6000, 0.008f, 0.03f, 3000 + variant); });
        }
    }

    const FmSound bell{3.0f, 0.22f, 0.02f, 0.18f, 0.9f, 0.35f, 0.25f};
    auto melody = [&](int start, int length, float note) {
        s.Play(start, Place(0.2f * feel(0.08f), 0.15f, 0.45f, 0.6f), Key(Part::Bell, note, length),
               [&] { return Fm(length, note, bell); });
    };
    Phrase(grid, 0, {{0, 1, 81}, {1, 1, 79}, {2, 2, 76}}, melody);
    Phrase(grid, 1, {{0, 1.5f, 72}, {1.5f, .5f, 74}, {2, 2, 76}}, melody);
    Phrase(grid, 2, {{0, 1, 77}, {1, 1, 74}, {2, 2, 69}}, melody);
    Phrase(grid, 3, {{0, 3, 72}}, melody);
    Phrase(grid, 4, {{0, 1, 81}, {1, .5f, 84}, {1.5f, .5f, 81}, {2, 2, 79}}, melody);
    Phrase(grid, 5, {{0, 1, 76}, {1, 1, 79}, {2, 2, 81}}, melody);
    Phrase(grid, 6, {{0, 1.5f, 77}, {1.5f, .5f, 76}, {2, 1, 74}, {3, 1, 72}}, melody);
    Phrase(grid, 7, {{0, 4, 79}}, melody);
    Phrase(grid, 8, {{0, 1, 77}, {1, 1, 81}, {2, 2, 84}}, melody);
    Phrase(grid, 9, {{0, 1, 86}, {1, 1, 84}, {2, 2, 81}}, melody);
    Phrase(grid, 10, {{0, 1, 82}, {1, 1, 81}, {2, 2, 77}}, melody);
    Phrase(grid, 11, {{0, 2, 79}, {2, 2, 76}}, melody);

    s.SetPingPong(grid.At(0.75f), 0.42f, 0.45f, 0.2f);
    s.SetReverb(0.8f, 0.86f, 0.35f);
    return s.Finish(kMenuSong, 0.85f, compact);
}

AudioClip Jump() {
    // A springy rise: a sine swept up an octave and a half, brightened by a little FM, over a
    // breath of filtered noise.
    Filter bp;
    bp.Tune(2500, 1.2f);
    Noise noise{0x9E3779B9u};
    const float ac = Decay(0.09f), nc = Decay(0.04f);
    const int attack = Frames(0.004f);
    float phase = 0, mod = 0, amp = 1, air = 1;
    const Take take = Record(Frames(0.32f), [&](int n) {
        const float t = static_cast<float>(n) * kInvRate;
        const float hz = 260.0f * std::exp2(std::min(t / 0.16f, 1.0f) * 1.5f);
        const float v = (kSine(phase + 0.15f * amp * kSine(mod) + 4.0f) * amp +
                         0.25f * bp.Band(noise()) * air) *
                        Onset(n, attack);
        phase += hz * kInvRate;
        Wrap(phase);
        mod += 2.0f * hz * kInvRate;
        Wrap(mod);
        if (n >= attack) {
            amp *= ac;
            air *= nc;
        }
        return v;
    });
    Mix m(static_cast<int>(take.size()), 0);
    m.Add(0, take, Place(1.0f, 0));
    return Finish(kJump, m, 0.6f);
}

AudioClip Coin() {
    // The classic pickup: a short B, then a ringing E a fourth above, on a bright square with a
    // bell partial an octave up.
    auto tone = [](float note, int length, float decay) {
        const float inc = Hz(note) * kInvRate;
        const float ac = Decay(decay);
        const int attack = Frames(0.002f);
        float phase = 0, bell = 0, amp = 1;
        Filter lp;
        lp.Tune(6000, 0.7f);
        return Record(length, [&](int n) {
            const float v = (0.45f * lp.Low(Pulse(phase, inc, 0.5f)) + 0.6f * kSine(bell)) * amp *
                            Onset(n, attack);
            phase += inc;
            Wrap(phase);
            bell += 2.0f * inc;
            Wrap(bell);
            amp *= ac;
            return v;
        });
    };
    const int second = Frames(0.075f);
    Mix m(Frames(0.5f), 0);
    m.Add(0, tone(83, second + Frames(0.01f), 0.2f), Place(1.0f, 0));
    m.Add(second, tone(88, m.frames - second, 0.13f), Place(1.0f, 0));
    return Finish(kCoin, m, 0.55f);
}

AudioClip Explosion() {
    // A low thump that drops away under a roar of noise whose filter closes as it dies, with
    // crackle scattered through the roar; each side has its own noise, so it fills the stereo.
    auto side = [](std::uint32_t seed) {
        Noise noise{seed};
        Filter lp;
        const float ac = Decay(0.38f), cc = std::pow(Decay(0.3f), kControl), tc = Decay(0.16f),
                    pc = Decay(0.09f), kc = Decay(0.004f);
        const int attack = Frames(0.003f);
        float amp = 1, cut = 1, phase = 0, thump = 1, pitch = 1, crackle = 0;
        return Record(Frames(1.6f), [&](int n) {
            if (n % kControl == 0) {
                lp.Tune(160.0f + 4200.0f * cut, 0.9f);
                cut *= cc;
            }
            const float white = noise();
            if (white > 0.9985f) crackle = 0.9f;
            const float v = (lp.Low(white) * 1.4f * amp + kSine(phase) * thump * 0.9f +
                             crackle * noise() * amp) *
                            Onset(n, attack);
            phase += (38.0f + 70.0f * pitch) * kInvRate;
            Wrap(phase);
            amp *= ac;
            thump *= tc;
            pitch *= pc;
            crackle *= kc;
            return Soft(v * 1.3f);
        });
    };
    Mix m(Frames(1.6f), 0);
    m.Add(0, side(0xB5297A4Du), Place(1.0f, -0.7f));
    m.Add(0, side(0x68E31DA4u), Place(1.0f, 0.7f));
    return Finish(kExplosion, m, 0.8f);
}

}  // namespace synth

namespace {

// A browser page without threads hangs in std::async rather than throwing, so there the songs
// are made on the game thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
// A page has no other way to its music; a desktop process asks for it when it opens a window.
#if defined(__EMSCRIPTEN__)
constexpr bool kSongsUnasked = true;
#else
constexpr bool kSongsUnasked = false;
#endif

using ClipPtr = std::shared_ptr<const AudioClip>;

const std::vector<ClipPtr>& Effects() {
    static const std::vector<ClipPtr> clips = {
        std::make_shared<const AudioClip>(synth::Jump()),
        std::make_shared<const AudioClip>(synth::Coin()),
        std::make_shared<const AudioClip>(synth::Explosion()),
        std::make_shared<const AudioClip>(synth::Tap()),
        std::make_shared<const AudioClip>(synth::SlowDownPickup()),
        std::make_shared<const AudioClip>(synth::MagnetPickup()),
        std::make_shared<const AudioClip>(synth::Buy()),
        std::make_shared<const AudioClip>(synth::Revive()),
        std::make_shared<const AudioClip>(synth::SpeedUp()),
        std::make_shared<const AudioClip>(synth::NewBest())};
    return clips;
}

struct Song {
    const char* name;
    std::int64_t frames;
    AudioClip (*make)(bool compact);
};

// The menus' song first: it is the one heard first.
const Song kSongs[] = {{synth::kMenuSong, synth::MenuSongFrames(), synth::MenuSong},
                       {synth::kGameSong, synth::GameSongFrames(), synth::GameSong}};
constexpr std::size_t kSongCount = std::size(kSongs);

struct SongsBeingMade {
    std::mutex mutex;
    bool wanted = kSongsUnasked;
    bool started = false;
    void (*elsewhere)() = nullptr;
    bool arrived[kSongCount] = {};
    std::shared_ptr<std::vector<std::promise<ClipPtr>>> promises;
    std::shared_future<ClipPtr> futures[kSongCount];
};

SongsBeingMade& Songs() {
    // Never destroyed: the thread making the songs may outlive main.
    static auto* songs = new SongsBeingMade;
    return *songs;
}

void MakeSongs(std::shared_ptr<std::vector<std::promise<ClipPtr>>> promises) {
#if defined(__GLIBC__)
    // What the start freed (the GL driver's compiles, say) goes back before the songs take more.
    malloc_trim(0);
#endif
    for (std::size_t i = 0; i < kSongCount; ++i) {
        try {
            (*promises)[i].set_value(std::make_shared<const AudioClip>(kSongs[i].make(true)));
        } catch (...) {
            (*promises)[i].set_exception(std::current_exception());
        }
#if defined(__GLIBC__)
        // A song's notes are megabytes of scratch freed in pieces in this thread's own arena,
        // which glibc would otherwise keep resident for the rest of the run.
        malloc_trim(0);
#endif
    }
}

// The songs' futures, made when the songs are first wanted (under the mutex).
void WantSongs(SongsBeingMade& songs) {
    songs.wanted = true;
    if (songs.promises) return;
    songs.promises = std::make_shared<std::vector<std::promise<ClipPtr>>>(kSongCount);
    for (std::size_t i = 0; i < kSongCount; ++i)
        songs.futures[i] = (*songs.promises)[i].get_future().share();
}

}  // namespace

void PrepareClips() {
    if (kThreads) {
        // Made beside the window's opening (mostly the GL driver loading), so the first frame
        // does not wait for them; the mixer that first asks for them waits if it must. The
        // future outlives main and waits for the thread, should nothing ever ask.
        static std::future<void> made;
        if (!made.valid()) {
            try {
                made = std::async(std::launch::async, [] { (void)Effects(); });
            } catch (const std::system_error&) {
                (void)Effects();
            }
        }
    } else {
        (void)Effects();
    }
    SongsBeingMade& songs = Songs();
    std::lock_guard lock(songs.mutex);
    WantSongs(songs);
}

void StartMakingSongs() {
    SongsBeingMade& songs = Songs();
    std::shared_ptr<std::vector<std::promise<ClipPtr>>> promises;
    void (*elsewhere)() = nullptr;
    {
        std::lock_guard lock(songs.mutex);
        if (!songs.wanted || songs.started) return;
        WantSongs(songs);
        songs.started = true;
        promises = songs.promises;
        elsewhere = songs.elsewhere;
    }
    // The platform's maker hands the songs in through TakeMadeSong.
    if (elsewhere) {
        elsewhere();
        return;
    }
    if (kThreads) {
        try {
            // One song at a time, below the game and the window in the scheduler's eyes: the
            // music may come a moment late, the first frames may not.
            std::thread([promises] {
#if defined(__linux__)
                setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
                MakeSongs(promises);
            }).detach();
            return;
        } catch (const std::system_error&) {
        }
    }
    MakeSongs(promises);
}

void WaitForSongs() {
    PrepareClips();
    StartMakingSongs();
    SongsBeingMade& songs = Songs();
    std::lock_guard lock(songs.mutex);
    for (auto& f : songs.futures)
        if (f.valid()) f.wait();
}

int SongCount() {
    return static_cast<int>(kSongCount);
}

const char* SongName(int index) {
    return index >= 0 && index < SongCount() ? kSongs[index].name : "";
}

std::int64_t SongFrames(int index) {
    return index >= 0 && index < SongCount() ? kSongs[index].frames : 0;
}

AudioClip MakeSong(int index) {
    if (index < 0 || index >= SongCount()) return {};
    return kSongs[index].make(true);
}

void MakeSongsElsewhere(void (*start)()) {
    SongsBeingMade& songs = Songs();
    std::lock_guard lock(songs.mutex);
    songs.elsewhere = start;
}

namespace {
int SongIndex(std::string_view name) {
    for (std::size_t i = 0; i < kSongCount; ++i)
        if (name == kSongs[i].name) return static_cast<int>(i);
    return -1;
}
}  // namespace

std::shared_ptr<const AudioClip> MadeSong(std::string_view name, std::vector<std::int16_t> pcm,
                                          std::string& why) {
    const int i = SongIndex(name);
    if (i < 0) {
        why = QuotedForMessage(name, 40, true) + " is not one of the songs";
        return nullptr;
    }
    const auto want = static_cast<std::size_t>(kSongs[i].frames) * Mixer::kChannels;
    if (pcm.size() != want) {
        why = "song \"" + std::string(kSongs[i].name) + "\" came with " +
              std::to_string(pcm.size()) + " samples instead of " + std::to_string(want);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = kSongs[i].name;
    clip->sampleRate = Mixer::kSampleRate;
    clip->channels = Mixer::kChannels;
    clip->pcm = std::move(pcm);
    return clip;
}

bool TakeMadeSong(std::string_view name, std::vector<std::int16_t> pcm, std::string& why) {
    auto clip = MadeSong(name, std::move(pcm), why);
    if (!clip) return false;
    SongsBeingMade& songs = Songs();
    std::lock_guard lock(songs.mutex);
    const int i = SongIndex(name);
    if (songs.started && !songs.elsewhere) {
        why = "the songs are made here, not elsewhere";
        return false;
    }
    if (songs.arrived[i]) {
        why = "song \"" + std::string(kSongs[i].name) + "\" arrived twice";
        return false;
    }
    WantSongs(songs);
    songs.arrived[i] = true;
    (*songs.promises)[i].set_value(std::move(clip));
    return true;
}

void BuildClips(Mixer& mixer) {
    for (const ClipPtr& clip : Effects()) mixer.AddClip(clip);
    SongsBeingMade& songs = Songs();
    std::lock_guard lock(songs.mutex);
    if (songs.wanted) WantSongs(songs);
    for (std::size_t i = 0; i < kSongCount; ++i)
        mixer.AddClipLater(kSongs[i].name, kSongs[i].frames, songs.futures[i]);
}

}  // namespace rw
