#include "platform/audio/AudioSource.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/Mixer.h"

namespace rw {

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      enabled(other.enabled) {}

AudioSource::~AudioSource() {
    if (mixer_) mixer_->Release(*this);
}

Mixer* AudioSource::MixerOfScene() const {
    return &gameObject().scene().engine().audio();
}

bool AudioSource::audible() const {
    const GameObject& o = gameObject();
    return enabled && o.activeInHierarchy() && !o.isDestroyed();
}

bool AudioSource::isPlaying() const {
    return playing_ && audible();
}

void AudioSource::Play() {
    if (!audible()) return;
    Mixer& mixer = *MixerOfScene();
    if (!mixer.Track(*this)) return;
    resolvedName_ = clip;
    resolved_ = mixer.Resolve(clip);
    resolvedVersion_ = mixer.clipsVersion_;
    time_ = 0;
    playing_ = resolved_ != nullptr;
    if (playing_) playSerial_ = mixer.NextSerial();
}

void AudioSource::Stop() {
    playing_ = false;
    if (mixer_) cutSerial_ = mixer_->NextSerial();
}

void AudioSource::PlayOneShot(const std::string& oneShot, float volumeScale) {
    if (!audible()) return;
    Mixer& mixer = *MixerOfScene();
    // Recorded before the mixer is asked, so the list shows what the game started even when the
    // mixer cannot play it.
    oneShots_.push_back({oneShot, volumeScale * volume});
    ++oneShotCount_;
    if (!mixer.Track(*this)) return;
    if (const AudioClip* c = mixer.Resolve(oneShot)) mixer.QueueOneShot(*this, c, volumeScale);
}

void AudioSource::ClearOneShots() {
    oneShots_.clear();
    frameStart_ = 0;
}

void AudioSource::DropOlderOneShots() {
    // Erasing from the front keeps the vector's capacity: no allocation once a frame's worth fit.
    oneShots_.erase(oneShots_.begin(),
                    oneShots_.begin() + static_cast<std::ptrdiff_t>(frameStart_));
    frameStart_ = oneShots_.size();
}

}  // namespace rw
