// A sound source on an object: a looping clip, and one-shots mixed over it.
//
// A source is heard only while it is enabled and its object is active in the hierarchy. Like a
// switched-off speaker it then stops: at the next frame's end the mixer ends its clip and its
// one-shots, and switching it back on does not resume them; whoever owns it plays it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace rw {

class Mixer;
struct AudioClip;

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;  // 0 to 1; also scales the one-shots while they sound
    bool loop = false;
    bool enabled = true;

    AudioSource() = default;
    // A copy of a template takes its settings, not its playback.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    // Starts the clip from its beginning. A silent source (disabled, or its object inactive) and
    // a clip name the mixer does not know leave it stopped.
    void Play();
    // Ends the clip and every one-shot of this source.
    void Stop();
    // The clip plays: false once a non-looping clip has ended, and while the source is silent.
    bool isPlaying() const;
    // Seconds into the clip, as of the last frame.
    double time() const { return time_; }
    // Enabled and on an active object.
    bool audible() const;

    // Plays a clip once at volumeScale times the source's volume, over whatever plays.
    void PlayOneShot(const std::string& oneShot, float volumeScale = 1);

    struct OneShot {
        std::string clip;
        float volume;  // as heard at its start: volumeScale times the source's volume
    };
    // The one-shots started during the last frame and since; each frame's end drops the frame
    // before's, so the list stays short however long the game runs.
    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    // Every one-shot this source has started.
    std::uint64_t oneShotCount() const { return oneShotCount_; }
    // Forgets the list; sounds already started still play.
    void ClearOneShots();

private:
    friend class Mixer;
    Mixer* MixerOfScene() const;
    // Called by the mixer at each frame's end.
    void DropOlderOneShots();

    bool playing_ = false;
    double time_ = 0;
    std::vector<OneShot> oneShots_;
    std::size_t frameStart_ = 0;  // oneShots_ before this came in the frame before
    std::uint64_t oneShotCount_ = 0;

    // Bookkeeping of the mixer that plays this source.
    Mixer* mixer_ = nullptr;
    int slot_ = -1;
    std::uint32_t playSerial_ = 0;
    std::uint32_t cutSerial_ = 0;
    bool wasAudible_ = false;
    std::string resolvedName_;
    const AudioClip* resolved_ = nullptr;
    std::uint32_t resolvedVersion_ = 0;
};

}  // namespace rw
