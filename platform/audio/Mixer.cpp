#include "platform/audio/Mixer.h"

#include <algorithm>

namespace rw {

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::AddClip(AudioClip clip) {
    std::string name = clip.name;
    clips_[name] = std::move(clip);
}

const AudioClip* Mixer::FindClip(const std::string& name) const {
    auto it = clips_.find(name);
    return it != clips_.end() ? &it->second : nullptr;
}

void Mixer::Render(float* out, int frames) { std::fill(out, out + frames * kChannels, 0.0f); }

void Mixer::Update(double seconds) {}

}  // namespace rw
