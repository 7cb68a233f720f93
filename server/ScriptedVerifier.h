// A verifier for a stand-in replay of a few text lines, for the server's own tests until the
// game's replays can be verified here: "rollway-scripted-replay 1", then "seed N", "seconds T",
// "score S", "coins C" and "inputs X". Its "simulation" makes the score from the seconds and the
// coins from the seed and the inputs, so an edited score or an edited input is caught.
#pragma once

#include "server/Verifier.h"

namespace rw::server {

class ScriptedVerifier final : public Verifier {
public:
    bool ReadHeader(std::string_view replay, ReplayHeader& header, std::string& why) const override;
    Verdict Verify(std::string_view replay) const override;
};

}  // namespace rw::server
