/*
 * Keeps the shared mine material apart from the neon's present colour. Apply reads the neon's
 * emission colour, Whiteness turns the hue gap to the hazard into a weight, and the hazard is
 * blended towards white by that weight.
 */
#include "effects/MineContrast.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/render/Materials.h"

namespace rw {

namespace {

// Hue in degrees, 0 red, 120 green, 240 blue.
float Hue(const Color& c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    // Greys have no hue, and the spread is a divisor below; they count as red.
    if (hi - lo < 1e-4f) return 0;
    const float d = hi - lo;
    float h = hi == c.r ? (c.g - c.b) / d : (hi == c.g ? 2 + (c.b - c.r) / d : 4 + (c.r - c.g) / d);
    h *= 60;
    return h < 0 ? h + 360 : h;
}

}  // namespace

float MineContrast::Whiteness(const Color& neon, const Color& hazard) {
    float apart = std::abs(Hue(neon) - Hue(hazard));
    // Hue is a circle: 350 and 10 degrees differ by 340 when subtracted but lie 20 apart.
    apart = std::min(apart, 360 - apart);
    // Wholly white within 40 degrees of the mine's own hue, wholly its hue from 75 on.
    const float t = std::clamp((75 - apart) / 35, 0.0f, 1.0f);
    // Smoothstep, flat at both ends: a gap of 57.5 degrees gives t = 0.5 and weight 0.5.
    return t * t * (3 - 2 * t);
}

void MineContrast::Apply() {
    MaterialLibrary& library = engine().materials();
    const Material* neon = library.Find(neonMaterial);
    if (!neon || !neon->HasColor("_EmissionColor")) return;
    const float w = Whiteness(neon->GetColor("_EmissionColor"), hazard);
    const Color light{hazard.r + (1 - hazard.r) * w, hazard.g + (1 - hazard.g) * w,
                      hazard.b + (1 - hazard.b) * w, 1};
    Material& mine = library.Get(mineMaterial);
    mine.SetColor("_BaseColor", light);
    mine.SetColor("_EmissionColor", light);
}

}  // namespace rw
