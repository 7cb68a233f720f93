// The one software mixer every backend feeds from: clips by name, the scene's audio sources, and
// the one-shots they start. A headless run has no device and still advances playback.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rw {

class Scene;

struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 2;
    std::vector<float> samples;  // interleaved
    double seconds() const {
        return channels > 0 && sampleRate > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0;
    }
};

class Mixer {
public:
    Mixer();
    ~Mixer();

    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    void AddClip(AudioClip clip);
    const AudioClip* FindClip(const std::string& name) const;

    // The sources of this scene are what plays.
    void SetScene(Scene* scene) { scene_ = scene; }
    // Mixes the next frames (interleaved stereo) into out, advancing every source. A device's
    // callback calls this.
    void Render(float* out, int frames);
    // Called by the engine once a frame, after the frame's hooks: with no device attached it
    // advances playback by the frame's time so that what would be heard stays in step.
    void Update(double seconds);
    // A device calls this once it pulls audio itself.
    void SetDeviceAttached(bool attached) { deviceAttached_ = attached; }

private:
    Scene* scene_ = nullptr;
    bool deviceAttached_ = false;
    std::map<std::string, AudioClip> clips_;
};

}  // namespace rw
