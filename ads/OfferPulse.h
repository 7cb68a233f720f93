// Draws the eye to an offer that can be taken: the glow of its images swells and fades. Switched
// off, it puts every glow back as it found it.
#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Image;

class OfferPulse : public Behaviour {
public:
    std::vector<Image*> images;
    // Swells a second.
    float rate = 1;
    // How far each glow swings either side of its own, as a share of it.
    float depth = 0.6f;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    std::vector<float> rest_;
    float phase_ = 0;
};

}  // namespace rw
