/*
 * Plays the game's sources into interleaved stereo and hands playback times back to them.
 * Game-thread calls fill staged_ and queuedStarts_; Update publishes both under sharedMutex_,
 * Consume takes them into live_ and voices_, Mix and Limit make the block, and Report returns
 * positions for the next ApplyFeedback. Serials tie the sides together: a new playSerial restarts
 * a slot, a new cutSerial drops its one-shots, and an old number marks a start or report as stale.
 * With no device attached, Update drives the same path itself, with Skip in place of Mix.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "platform/Log.h"
#include "platform/audio/AudioSource.h"

namespace rw {

namespace {

// A volume change is spread over this many frames so that a fade or a switch never clicks.
constexpr int kRampFrames = 256;
// The limiter keeps the sum just under full scale and lets go over about a tenth of a second.
constexpr float kCeiling = 0.98f;
constexpr float kRelease = 1.0f / (0.1f * Mixer::kSampleRate);

// The finite test comes first because clamp passes a NaN straight through.
float Audible(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

// Reads an interleaved sample of one of a clip's forms as float.
struct FloatFrames {
    const float* s;
    float operator()(std::size_t i) const { return s[i]; }
};
struct Pcm16Frames {
    const std::int16_t* s;
    // Undoes the scale of ToPcm16, so 32767 reads as 1.0 and -32767 as -1.0.
    float operator()(std::size_t i) const { return static_cast<float>(s[i]) * (1.0f / 32767); }
};
struct SilentFrames {
    float operator()(std::size_t) const { return 0; }
};

// Advances position in the caller's state, so the next block goes on where this one stopped. The
// reader is a template argument, which keeps the choice of sample form out of the per-frame loop.
template <class Read>
bool MixFrames(float* out, int frames, Read read, bool mono, std::int64_t length,
               std::int64_t& position, bool loop, float g0, float g1, int ramp) {
    const float step = ramp > 0 ? (g1 - g0) / static_cast<float>(ramp) : 0.0f;
    for (int k = 0; k < frames; ++k) {
        if (position >= length) {
            if (!loop) return true;
            position = 0;
        }
        // Counting from k + 1 makes the last ramp frame land exactly on g1: from 0 to 1 over 256
        // frames, frame 0 gets 1/256 and frame 255 gets 1.
        const float g = k < ramp ? g0 + step * static_cast<float>(k + 1) : g1;
        const auto p = static_cast<std::size_t>(position);
        float l, r;
        if (mono) {
            l = r = read(p);
        } else {
            l = read(2 * p);
            r = read(2 * p + 1);
        }
        out[2 * k] += g * l;
        out[2 * k + 1] += g * r;
        ++position;
    }
    // A clip whose last frame fills the block is reported as ended now, not one block later.
    return !loop && position >= length;
}

// Adds the clip from position on into out, its gain moving from g0 to g1 over the first ramp
// frames. True when a clip that does not loop has reached its end.
bool MixClip(float* out, int frames, const AudioClip& clip, std::int64_t& position, bool loop,
             float g0, float g1, int ramp) {
    const std::int64_t length = clip.frames();
    if (length <= 0) return true;
    if (position >= length) {
        if (!loop) return true;
        // The position can lie past the end when a shorter clip has replaced this one in mid-play,
        // since Consume restarts only on a new playSerial. Position 250 in a 100-frame loop
        // becomes 50.
        position %= length;
    }
    const bool mono = clip.channels == 1;
    if (!clip.samples.empty())
        return MixFrames(out, frames, FloatFrames{clip.samples.data()}, mono, length, position,
                         loop, g0, g1, ramp);
    if (!clip.pcm.empty())
        return MixFrames(out, frames, Pcm16Frames{clip.pcm.data()}, mono, length, position, loop,
                         g0, g1, ramp);
    // Silence still keeps time.
    return MixFrames(out, frames, SilentFrames{}, mono, length, position, loop, g0, g1, ramp);
}

}  // namespace

// Scales by 32767 on both sides of zero, so the result never reaches -32768. Halves round away
// from zero: 0.5 gives 16383.5, stored as 16384. Non-finite samples become silence.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<std::int16_t>(std::lround(v * 32767));
    }
    return pcm;
}

Mixer::Mixer() = default;

Mixer::~Mixer() {
    // Sources may outlive the mixer, so their back pointers are cleared to the same state that
    // Release leaves.
    for (AudioSource* s : sources_) {
        if (!s) continue;
        s->mixer_ = nullptr;
        s->slot_ = -1;
    }
}

void Mixer::AddClip(AudioClip clip) {
    AddClip(std::make_shared<const AudioClip>(std::move(clip)));
}

void Mixer::AddClip(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    // The channel count is tested before the remainders, which would otherwise divide by zero for
    // a clip with no channels. A clip may hold floats or 16-bit samples but not both, as MixClip
    // reads just one form.
    if (clip->sampleRate != kSampleRate || (clip->channels != 1 && clip->channels != 2) ||
        clip->samples.size() % static_cast<std::size_t>(clip->channels) != 0 ||
        clip->pcm.size() % static_cast<std::size_t>(clip->channels) != 0 ||
        (!clip->samples.empty() && !clip->pcm.empty()) || clip->silentFrames < 0) {
        log::Error("audio clip \"", clip->name, "\" is not 48 kHz mono or stereo; not added");
        return;
    }
    auto& slot = clips_[clip->name];
    // Slots and voices hold raw pointers to clips, and the audio thread may be reading the old one
    // now, so it is kept alive here instead of being freed.
    if (slot) retired_.push_back(std::move(slot));
    slot = std::move(clip);
    // The new version makes Update look up the clip of each playing source again.
    ++clipsVersion_;
}

void Mixer::AddClipLater(std::string name, std::int64_t frames,
                         std::shared_future<std::shared_ptr<const AudioClip>> sound) {
    // A silent clip of the promised length takes the name at once, so sources can play it and keep
    // time before the sound exists. If the future is not valid, the silence simply stays.
    AudioClip silence;
    silence.name = std::move(name);
    silence.silentFrames = std::max<std::int64_t>(frames, 0);
    AddClip(std::move(silence));
    if (sound.valid()) later_.push_back(std::move(sound));
}

void Mixer::TakeClipsThatArrived() {
    for (std::size_t i = 0; i < later_.size();) {
        // A zero wait only polls, so the game thread never stalls on a sound still being made. A
        // deferred future does not report ready and is left in the list.
        if (later_[i].wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++i;
            continue;
        }
        std::shared_ptr<const AudioClip> clip;
        try {
            // get() rethrows an exception from the maker; clip then stays null and the silent clip
            // keeps its place.
            clip = later_[i].get();
        } catch (const std::exception& e) {
            log::Error("an audio clip could not be made: ", e.what());
        }
        // The next entry moves down into index i, so i is not advanced on this path.
        later_.erase(later_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!clip) continue;
        const AudioClip* waiting = FindClip(clip->name);
        // The sound must fit the length that playback has kept time by.
        if (waiting && waiting->frames() != clip->frames()) {
            log::Error("audio clip \"", clip->name, "\" arrived with ", clip->frames(),
                       " frames instead of ", waiting->frames(), "; it stays silent");
            continue;
        }
        AddClip(std::move(clip));
    }
}

const AudioClip* Mixer::FindClip(const std::string& name) const {
    auto it = clips_.find(name);
    return it != clips_.end() ? it->second.get() : nullptr;
}

const AudioClip* Mixer::Resolve(const std::string& name) {
    if (const AudioClip* c = FindClip(name)) return c;
    // insert succeeds only the first time, so each missing name is logged once rather than on
    // every lookup.
    if (reportedMissing_.insert(name).second)
        log::Error("no audio clip named \"", name, "\"; it plays as silence");
    return nullptr;
}

// ---- Game thread ------------------------------------------------------------------------------

bool Mixer::Track(AudioSource& source) {
    // A source that already has a slot keeps its serials; new ones would restart its clip and cut
    // its one-shots.
    if (source.mixer_ == this && source.slot_ >= 0) return true;
    for (int i = 0; i < kMaxSources; ++i) {
        if (sources_[i]) continue;
        sources_[i] = &source;
        source.mixer_ = this;
        source.slot_ = i;
        // Fresh serials tell the audio thread that the slot has a new owner.
        source.playSerial_ = NextSerial();
        source.cutSerial_ = NextSerial();
        // Update acts on a change from audible to not audible, so the starting value must be the
        // present state.
        source.wasAudible_ = source.audible();
        return true;
    }
    if (!reportedFull_) {
        log::Error("more than ", kMaxSources, " audio sources sound at once; the rest are silent");
        reportedFull_ = true;
    }
    return false;
}

void Mixer::Release(AudioSource& source) {
    const int slot = source.slot_;
    // The slot is cleared only if it still belongs to this source.
    if (slot >= 0 && sources_[slot] == &source) {
        sources_[slot] = nullptr;
        staged_[slot] = SlotState{};
        // Once Update publishes this serial, Consume drops the slot's sounding one-shots and
        // refuses queued ones that carry the old number.
        staged_[slot].cutSerial = NextSerial();
    }
    source.mixer_ = nullptr;
    source.slot_ = -1;
}

// The clip must not be null, because Mix and Skip dereference it without a test. The start records
// the present cutSerial, so a cut made before Consume sees it cancels it. A source without a slot
// passes -1, which Consume skips.
void Mixer::QueueOneShot(AudioSource& source, const AudioClip* clip, float volumeScale) {
    if (queuedCount_ == kMaxPendingStarts) return;  // a frame with this many is noise anyway
    queuedStarts_[queuedCount_++] = {clip, Audible(volumeScale), source.cutSerial_, source.slot_};
}

void Mixer::ApplyFeedback() {
    std::array<SlotFeedback, kMaxSources> feedback;
    {
        // Only the copy is made under the lock, to keep short the time in which the audio thread's
        // try_lock can fail.
        std::lock_guard lock(sharedMutex_);
        feedback = sharedFeedback_;
    }
    for (int i = 0; i < kMaxSources; ++i) {
        AudioSource* s = sources_[i];
        // A report about an earlier start of the clip says nothing about this one.
        if (!s || feedback[i].playSerial != s->playSerial_) continue;
        s->time_ = static_cast<double>(feedback[i].position) / kSampleRate;
        if (feedback[i].ended) s->playing_ = false;
    }
}

void Mixer::Update(double seconds) {
    // Arrivals come first, so the version they bump is noticed by the loop below in the same
    // update.
    if (!later_.empty()) TakeClipsThatArrived();
    ApplyFeedback();
    for (int i = 0; i < kMaxSources; ++i) {
        AudioSource* s = sources_[i];
        if (!s) continue;
        s->DropOlderOneShots();
        const bool audible = s->audible();
        // Losing audibility stops the clip and cuts the one-shots; becoming audible again does not
        // restart anything.
        if (s->wasAudible_ && !audible) {
            s->playing_ = false;
            s->cutSerial_ = NextSerial();
        }
        s->wasAudible_ = audible;
        if (s->playing_ && (s->clip != s->resolvedName_ || s->resolvedVersion_ != clipsVersion_)) {
            // A new clip on a playing source starts from its beginning.
            if (s->clip != s->resolvedName_) {
                s->playSerial_ = NextSerial();
                s->time_ = 0;
            }
            // When only the version changed, playSerial and time stay as they are, so a sound that
            // replaces its silent clip comes in at the position already reached.
            s->resolvedName_ = s->clip;
            s->resolved_ = Resolve(s->clip);
            s->resolvedVersion_ = clipsVersion_;
            if (!s->resolved_) s->playing_ = false;
        }
        SlotState& st = staged_[i];
        st.clip = s->resolved_;
        st.volume = Audible(s->volume);
        st.loop = s->loop;
        st.playing = s->playing_;
        st.playSerial = s->playSerial_;
        st.cutSerial = s->cutSerial_;
    }
    {
        std::lock_guard lock(sharedMutex_);
        sharedSlots_ = staged_;
        // Starts pile up here until Consume takes them, since the audio thread may miss an update.
        // With room for 3 and 5 queued, the first 3 go in and the other 2 are dropped, because
        // queuedCount_ is reset regardless.
        const int room = kMaxPendingStarts - sharedStartCount_;
        const int n = std::min(room, queuedCount_);
        std::copy_n(queuedStarts_.begin(), n, sharedStarts_.begin() + sharedStartCount_);
        sharedStartCount_ += n;
        sharedDirty_ = true;
    }
    queuedCount_ = 0;

    if (deviceAttached_.load()) return;
    const double want = std::max(0.0, seconds) * kSampleRate + carry_;
    const auto frames = static_cast<std::int64_t>(want);
    // The fraction of a frame is carried so short steps do not lose time: at 48 kHz, steps of
    // 0.0001 s want 4.8 frames, giving 4, then 5 from 5.6.
    carry_ = want - static_cast<double>(frames);
    {
        // Consume and Report lock sharedMutex_ while renderMutex_ is held, here and in Render.
        // Taking the two in the opposite order elsewhere could deadlock, which is why the block
        // above has already let go of sharedMutex_.
        std::lock_guard lock(renderMutex_);
        Consume(true);
        Skip(frames);
        Report(true);
    }
    // Applied a second time so that sources see the time just skipped without waiting for the next
    // update.
    ApplyFeedback();
}

// ---- Audio thread -----------------------------------------------------------------------------

void Mixer::Render(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(renderMutex_);
    Consume(false);
    Mix(out, frames);
    Limit(out, frames);
    Report(false);
    framesRendered_.fetch_add(frames, std::memory_order_relaxed);
}

void Mixer::Consume(bool wait) {
    std::unique_lock lock(sharedMutex_, std::defer_lock);
    // The audio thread never waits for the game: if the game holds the lock, this block plays
    // what the last snapshot said and the next block catches up.
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    if (!sharedDirty_) return;
    for (int i = 0; i < kMaxSources; ++i) {
        const SlotState& next = sharedSlots_[i];
        SlotState& cur = live_[i];
        if (next.cutSerial != cur.cutSerial) {
            // The last voice is moved into the gap, so v stays put to examine it. The order of
            // voices carries no meaning.
            for (int v = 0; v < voiceCount_;)
                if (voices_[v].slot == i)
                    voices_[v] = voices_[--voiceCount_];
                else
                    ++v;
        }
        if (next.playSerial != cur.playSerial) {
            progress_[i] = SlotFeedback{0, next.playSerial, false};
            // A fresh start takes its volume at once; ramping from the gain of whatever the slot
            // played before would fade it wrongly.
            gain_[i] = next.volume;
        }
        cur = next;
    }
    // Starts are handled after the slots, as they are checked against the cutSerial just copied
    // into live_.
    for (int k = 0; k < sharedStartCount_; ++k) {
        const VoiceStart& start = sharedStarts_[k];
        if (start.slot < 0 || start.cutSerial != live_[start.slot].cutSerial) continue;
        int v = voiceCount_;
        if (v == kMaxVoices) {
            // Full: the voice that has sounded longest makes room.
            v = 0;
            // Each voice starts at 0 and moves with every rendered or skipped frame, so the
            // largest position is the oldest voice.
            for (int j = 1; j < voiceCount_; ++j)
                if (voices_[j].position > voices_[v].position) v = j;
        } else {
            ++voiceCount_;
        }
        voices_[v] = Voice{start.clip, 0, start.volumeScale, start.slot};
    }
    sharedStartCount_ = 0;
    sharedDirty_ = false;
}

void Mixer::Report(bool wait) {
    std::unique_lock lock(sharedMutex_, std::defer_lock);
    if (wait)
        lock.lock();
    else if (!lock.try_lock())
        return;
    // A skipped report costs nothing lasting: progress_ holds totals, and ended stays set until a
    // new playSerial, so the next report carries it all.
    sharedFeedback_ = progress_;
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kChannels, 0.0f);
    const int ramp = std::min(frames, kRampFrames);
    // One-shots must be mixed before the slot loop, which overwrites gain_ with the new volume;
    // they need the old gain as the start of their ramp.
    for (int v = 0; v < voiceCount_;) {
        Voice& voice = voices_[v];
        const float scale = voice.volumeScale;
        const bool ended =
            MixClip(out, frames, *voice.clip, voice.position, false, scale * gain_[voice.slot],
                    scale * live_[voice.slot].volume, ramp);
        if (ended)
            voices_[v] = voices_[--voiceCount_];
        else
            ++v;
    }
    for (int i = 0; i < kMaxSources; ++i) {
        const SlotState& st = live_[i];
        SlotFeedback& p = progress_[i];
        if (st.playing && st.clip && !p.ended)
            p.ended =
                MixClip(out, frames, *st.clip, p.position, st.loop, gain_[i], st.volume, ramp);
        // Updated for idle slots too, so the next block ramps from the latest volume.
        gain_[i] = st.volume;
    }
}

// Moves time on as Mix would, without making sound. It takes any number of frames in one step, so
// a loop may wrap several times: position 90 plus 250 in a 100-frame clip gives 340, then 40.
void Mixer::Skip(std::int64_t frames) {
    for (int v = 0; v < voiceCount_;) {
        Voice& voice = voices_[v];
        voice.position += frames;
        if (voice.position >= voice.clip->frames())
            voices_[v] = voices_[--voiceCount_];
        else
            ++v;
    }
    for (int i = 0; i < kMaxSources; ++i) {
        const SlotState& st = live_[i];
        SlotFeedback& p = progress_[i];
        gain_[i] = st.volume;
        if (!st.playing || !st.clip || p.ended) continue;
        const std::int64_t length = st.clip->frames();
        p.position += frames;
        // An empty clip ends at once, as in MixClip, and never reaches the remainder below, which
        // would divide by zero.
        if (length <= 0) {
            p.ended = true;
        } else if (p.position >= length) {
            if (st.loop)
                p.position %= length;
            else
                p.ended = true;
        }
    }
}

void Mixer::Limit(float* out, int frames) {
    float g = limiterGain_;
    for (int k = 0; k < frames; ++k) {
        float& l = out[2 * k];
        float& r = out[2 * k + 1];
        // An infinite sample would pull the gain to zero and mute the mix until it recovered; a
        // NaN would pass through the clamp to the output.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        // Both sides share the gain set by the louder one, so limiting does not shift the stereo
        // image. A peak of 1.96 gives a target of 0.98 / 1.96 = 0.5.
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const float target = peak > kCeiling ? kCeiling / peak : 1.0f;
        // Instant attack, so no sample passes the ceiling; a slow release, so no pumping.
        if (target < g)
            g = target;
        else
            g += (target - g) * kRelease;
        // The gain is already at or below the target, so the clamp only catches rounding.
        l = std::clamp(l * g, -kCeiling, kCeiling);
        r = std::clamp(r * g, -kCeiling, kCeiling);
    }
    // Kept between blocks so that a release carries on smoothly across them.
    limiterGain_ = g;
}

}  // namespace rw
