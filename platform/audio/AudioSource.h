// A sound source on an object: a looping clip, and one-shots mixed over it.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

namespace rw {

class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool enabled = true;

    void Play() { playing_ = enabled; }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // Plays a clip once at volumeScale times the source's volume, over whatever plays.
    void PlayOneShot(const std::string& oneShot, float volumeScale = 1) {
        if (enabled) oneShots_.push_back({oneShot, volumeScale * volume});
    }

    struct OneShot {
        std::string clip;
        float volume;
    };
    // Every one-shot started, in order; the mixer drains what it has played.
    const std::vector<OneShot>& oneShots() const { return oneShots_; }
    void ClearOneShots() { oneShots_.clear(); }

private:
    bool playing_ = false;
    std::vector<OneShot> oneShots_;
};

}  // namespace rw
