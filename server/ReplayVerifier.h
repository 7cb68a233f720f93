// The game's own replays, played again by the game's simulation with nothing drawn, heard or laid
// out (replay/Verify.h).
#pragma once

#include "server/Verifier.h"

namespace rw::server {

class ReplayVerifier final : public Verifier {
public:
    // Describes the game's classes to the registry, once, before any verification.
    ReplayVerifier();
    bool ReadHeader(std::string_view replay, ReplayHeader& header, std::string& why) const override;
    Verdict Verify(std::string_view replay) const override;
};

}  // namespace rw::server
