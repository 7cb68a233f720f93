// What the server asks of a replay: its header at once, when it arrives, and later the verdict of
// playing it again. Implementations must allow several verifications at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rw::server {

struct ReplayHeader {
    std::uint64_t seed = 0;
    // The run was dealt from the seed itself, not from a generator already part-way through its
    // sequence: a ticket's run must be.
    bool startsFromSeed = false;
    std::uint32_t simulationVersion = 0;
    double runSeconds = 0;  // the run's own game time
    std::int64_t claimedScore = 0, claimedCoins = 0;
};

struct Verdict {
    bool verified = false;
    std::string reason;  // why not, for the player
    std::int64_t score = 0, coins = 0;
    double runSeconds = 0;
    // The run began where its seed's scene set-up leads, not where its file chose.
    bool startFollowsSetUp = false;
};

class Verifier {
public:
    virtual ~Verifier() = default;
    // False, with why, for bytes that are no replay this server can play again (damaged, cut
    // short, of a simulation version it does not have).
    virtual bool ReadHeader(std::string_view replay, ReplayHeader& header,
                            std::string& why) const = 0;
    // Plays the replay again; its score and coins are the simulation's own, never the header's.
    virtual Verdict Verify(std::string_view replay) const = 0;
};

}  // namespace rw::server
