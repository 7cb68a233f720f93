// How much of the GPU the 3D frame may take. High is the full look; the lower tiers trade edge
// smoothing, colour depth, bloom detail and resolution for frames a weak GPU or a software
// rasteriser can keep up with. The interface is drawn at full resolution on every tier.
#pragma once

#include <optional>
#include <string_view>

namespace rw {

enum class QualityTier {
    High,    // 4x MSAA on a half-float target, bloom from half size over five levels
    Medium,  // edges smoothed after the frame, packed float target, bloom from quarter size
             // over four levels, lighter meshes
    Low,     // hard edges, packed float target, drawn at half the size (and tone-mapped there),
             // bloom from quarter size over three levels, lighter meshes
};

// What a tier asks of the renderer.
struct TierSetup {
    int msaaSamples;   // 0: none
    bool packedFloat;  // R11F_G11F_B10F rather than RGBA16F (either falls back to RGBA8)
    int bloomDivisor;  // the first bloom level's size: the scene's (after its scale) over this
    int bloomLevels;
    float renderScale;   // of the drawable, for the 3D frame only
    bool smoothEdges;    // a post-process pass in the tone map instead of multisampling
    bool lighterMeshes;  // meshes with a lighter version are drawn with it
};

TierSetup SetupOf(QualityTier tier);

// "high", "medium", "low"; nothing for anything else.
std::optional<QualityTier> ParseQualityTier(std::string_view name);
const char* QualityTierName(QualityTier tier);

}  // namespace rw
