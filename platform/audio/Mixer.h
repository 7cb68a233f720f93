// The one software mixer every backend feeds from: clips by name, the scene's audio sources, and
// the one-shots they start. A headless run has no device and still advances playback.
//
// Two threads meet here. The game thread owns the sources; once a frame Update() copies what
// they want (clip, volume, loop, new one-shots) into a fixed-size snapshot under a small lock.
// The device's thread calls Render(), which takes the latest snapshot without ever waiting for
// the lock, mixes, and leaves the play positions for the next Update() to read back. Neither side
// allocates once the game runs: the snapshot, the voices and the queues are fixed arrays, and the
// clips are never freed while the mixer lives.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace rw {

class Scene;
class AudioSource;

// A clip keeps its sound in one of two forms: float samples, or the compact 16-bit form that long
// clips (the songs) are kept in. A clip with neither is silence of silentFrames' length: a song
// whose sound is still being made, or one a run without a device never hears, keeps its length
// so that playback keeps time all the same.
struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples;     // interleaved
    std::vector<std::int16_t> pcm;  // interleaved, full scale 32767
    std::int64_t silentFrames = 0;
    std::int64_t frames() const {
        if (channels <= 0) return 0;
        if (!samples.empty()) return static_cast<std::int64_t>(samples.size()) / channels;
        if (!pcm.empty()) return static_cast<std::int64_t>(pcm.size()) / channels;
        return silentFrames;
    }
    double seconds() const {
        return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0;
    }
    // One sample, whichever form holds it; silence where none does.
    float Sample(std::int64_t frame, int channel) const {
        const auto i = static_cast<std::size_t>(frame * channels + channel);
        if (!samples.empty()) return samples[i];
        if (!pcm.empty()) return static_cast<float>(pcm[i]) * (1.0f / 32767);
        return 0;
    }
    // Bytes its sound takes.
    std::size_t bytes() const {
        return samples.size() * sizeof(float) + pcm.size() * sizeof(std::int16_t);
    }
};

// The 16-bit form of float samples, rounded to the nearest step and clipped to full scale.
std::vector<std::int16_t> ToPcm16(const std::vector<float>& samples);

class Mixer {
public:
    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Sources that play at once (the ball and the music need two), one-shot voices sounding at
    // once, and one-shots started between two renders.
    static constexpr int kMaxSources = 32;
    static constexpr int kMaxVoices = 32;
    static constexpr int kMaxPendingStarts = 64;

    // Clips are 48 kHz, mono or stereo; others are refused with an error. Adding a name again
    // replaces the clip: sources move over to the new one, one-shots under way finish the old.
    void AddClip(AudioClip clip);
    // A clip never changes once added, so mixers (one per engine) may share it.
    void AddClip(std::shared_ptr<const AudioClip> clip);
    const AudioClip* FindClip(const std::string& name) const;
    // A clip whose sound is still being made elsewhere: until it is ready the name plays as
    // silence of the given length, then (at a frame's Update) the sound takes its place without
    // moving any source's position.
    void AddClipLater(std::string name, std::int64_t frames,
                      std::shared_future<std::shared_ptr<const AudioClip>> sound);
    // Clips added with AddClipLater whose sound has not arrived yet.
    int clipsToCome() const { return static_cast<int>(later_.size()); }

    // Sources find the mixer through their own scene's engine and register themselves when they
    // first make a sound, so the mixer keeps no scene of its own.
    void SetScene(Scene*) {}
    // Mixes the next frames (interleaved stereo) into out, advancing every source. A device's
    // callback calls this; so may a test that plays the device.
    void Render(float* out, int frames);
    // Called by the engine once a frame, after the frame's hooks: publishes what the sources
    // want, reads back where they are, and, with no device attached, advances playback by the
    // frame's time so that what would be heard stays in step.
    void Update(double seconds);
    // A device calls this before it starts pulling audio, and again after it has stopped.
    void SetDeviceAttached(bool attached) { deviceAttached_.store(attached); }
    bool deviceAttached() const { return deviceAttached_.load(); }

    // Frames mixed by Render so far (for devices and tests to see that audio flows).
    std::int64_t framesRendered() const { return framesRendered_.load(); }

private:
    friend class AudioSource;

    // What one source wants, as the audio thread sees it. The serials tell the audio thread what
    // changed: a new playSerial restarts the clip, a new cutSerial silences the source's voices.
    struct SlotState {
        const AudioClip* clip = nullptr;
        float volume = 0;
        std::uint32_t playSerial = 0;
        std::uint32_t cutSerial = 0;
        bool playing = false;
        bool loop = false;
    };
    struct VoiceStart {
        const AudioClip* clip = nullptr;
        float volumeScale = 0;
        std::uint32_t cutSerial = 0;  // the source's at the start; a later cut drops it
        int slot = -1;
    };
    struct SlotFeedback {
        std::int64_t position = 0;
        std::uint32_t playSerial = 0;
        bool ended = false;
    };
    struct Voice {
        const AudioClip* clip = nullptr;
        std::int64_t position = 0;
        float volumeScale = 0;
        int slot = -1;
    };

    // Game thread: sources ask for a slot when they first make a sound and give it back when
    // they go.
    bool Track(AudioSource& source);
    void Release(AudioSource& source);
    std::uint32_t NextSerial() { return ++serial_; }
    // Finds a clip for a source, logging a missing name once.
    const AudioClip* Resolve(const std::string& name);
    void QueueOneShot(AudioSource& source, const AudioClip* clip, float volumeScale);
    void ApplyFeedback();
    void TakeClipsThatArrived();

    // Audio side (under renderMutex_): take the latest snapshot, mix or skip frames, report.
    void Consume(bool wait);
    void Report(bool wait);
    void Mix(float* out, int frames);
    void Skip(std::int64_t frames);
    void Limit(float* out, int frames);

    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
    // Replaced clips stay alive: the audio thread may still be reading them.
    std::vector<std::shared_ptr<const AudioClip>> retired_;
    std::set<std::string> reportedMissing_;
    std::vector<std::shared_future<std::shared_ptr<const AudioClip>>> later_;
    std::uint32_t clipsVersion_ = 1;

    // Game thread only.
    std::array<AudioSource*, kMaxSources> sources_{};
    std::array<SlotState, kMaxSources> staged_{};
    std::array<VoiceStart, kMaxPendingStarts> queuedStarts_{};
    int queuedCount_ = 0;
    std::uint32_t serial_ = 0;
    double carry_ = 0;  // part of a frame's time shorter than one sample, for the next Update
    bool reportedFull_ = false;

    // Shared, under sharedMutex_.
    std::mutex sharedMutex_;
    std::array<SlotState, kMaxSources> sharedSlots_{};
    std::array<VoiceStart, kMaxPendingStarts> sharedStarts_{};
    int sharedStartCount_ = 0;
    std::array<SlotFeedback, kMaxSources> sharedFeedback_{};
    bool sharedDirty_ = false;

    // Audio side, under renderMutex_ (uncontended unless a caller breaks the device contract).
    std::mutex renderMutex_;
    std::array<SlotState, kMaxSources> live_{};
    std::array<SlotFeedback, kMaxSources> progress_{};
    std::array<float, kMaxSources> gain_{};
    std::array<Voice, kMaxVoices> voices_{};
    int voiceCount_ = 0;
    float limiterGain_ = 1;

    std::atomic<bool> deviceAttached_{false};
    std::atomic<std::int64_t> framesRendered_{0};
};

}  // namespace rw
