// The menu's panel of the free neon-rainbow run: whether the mode is on for the coming run, the
// offer's button and its invitation, and the reload that brings the mode in once the video has
// been watched. It keeps no dates: the mode lasts one run.
#pragma once

#include <array>
#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Button;
class Image;
class Text;

class DateTimer : public Behaviour {
public:
    // "ACTIVE" while the mode is on, empty otherwise.
    Text* text = nullptr;
    // The offer's images, tinted again whenever a video's availability is looked at.
    std::vector<Image*> trackImage;
    Button* _button = nullptr;
    bool isRainbowOn = false;
    // What animates the offer (here a glow pulse); running only while the mode is off.
    Behaviour* _animation = nullptr;
    // The two images that invite the player to watch; shown only while the mode is off.
    std::array<Image*, 2> watchAdImages{};

    void Start() override;
    void Update() override;

    void AdFreeTrackWatched();
    void IsRainbowOn(bool _isRainbowOn);
    void GetAdAvailibilityColor(bool adReady);

private:
    void ArrangeColors();
};

// DateTimer's fields and operations, for the snapshot and the script.
void RegisterDateTimer(Registry& registry);

}  // namespace rw
