/*
 * Scales each glow by a sine around the value OnEnable recorded. OnEnable has to run first: while
 * rest_ is empty, the loops in Update and OnDisable touch nothing.
 */
#include "ads/OfferPulse.h"

#include <cmath>
#include <numbers>

#include "platform/Time.h"
#include "platform/ui/Widgets.h"

namespace rw {

void OfferPulse::OnEnable() {
    rest_.clear();
    // A null image still gets an entry, which keeps rest_ and images in step by index.
    for (const Image* image : images) rest_.push_back(image ? image->glow : 0.0f);
    phase_ = 0;
}

void OfferPulse::Update() {
    phase_ = std::fmod(phase_ + time().deltaTime * rate, 1.0f);
    // With a depth of 0.6 the factor runs from 0.4 to 1.6.
    const float swing = 1 + depth * std::sin(2 * std::numbers::pi_v<float> * phase_);
    for (std::size_t k = 0; k < images.size() && k < rest_.size(); ++k)
        if (images[k]) images[k]->glow = rest_[k] * swing;
}

void OfferPulse::OnDisable() {
    for (std::size_t k = 0; k < images.size() && k < rest_.size(); ++k)
        if (images[k]) images[k]->glow = rest_[k];
}

}  // namespace rw
