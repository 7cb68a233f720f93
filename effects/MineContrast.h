// Mines keep apart from the track's neon for every player: their light is the hazard red while
// the neon is any other hue, and turns white-hot as the rainbow mode's neon sweeps into red and
// orange, where a red mine beside a red rail would all but vanish (to anyone, and more so to
// players who tell red from green or blue from yellow poorly). White stays apart from those hues
// by its lightness under every kind of colour vision; the mine's spiked shape stays as it is.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/render/Components.h"

namespace rw {

class MineContrast : public Behaviour {
public:
    std::string neonMaterial;
    std::string mineMaterial;
    Color hazard{1, 0.12f, 0.05f, 1};

    void LateUpdate() override { Apply(); }
    // The mine material's colours from the neon's colour now.
    void Apply();

    // How much of the white the mine takes beside neon of this colour: 1 where the neon's hue is
    // near the hazard's, 0 where it is well away.
    static float Whiteness(const Color& neon, const Color& hazard);
};

}  // namespace rw
