#include "server/ReplayVerifier.h"

#include <span>

#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "replay/Journal.h"
#include "replay/ReplayFile.h"
#include "replay/Verify.h"

namespace rw::server {

namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

ReplayVerifier::ReplayVerifier() {
    RegisterGameClasses(Registry::Global());
}

bool ReplayVerifier::ReadHeader(std::string_view replay, ReplayHeader& header,
                                std::string& why) const {
    replay::Journal journal;
    if (!replay::DecodeReplay(Bytes(replay), journal, why)) return false;
    if (journal.invulnerable) {
        why = "it was played with the ball invulnerable, a test switch";
        return false;
    }
    // A seed sets the generator's stream from its bits (the increment is the seed shifted up
    // with its lowest bit set) and its state from a fixed mixing of it: the seed reads back from
    // the stream, and the state tells a run dealt from that seed from one dealt mid-sequence.
    const Random::State scene = journal.sceneRandom;
    header.seed = scene.inc >> 1;
    const Random::State fresh = Random(header.seed).state();
    header.startsFromSeed = fresh.state == scene.state && fresh.inc == scene.inc;
    header.simulationVersion = journal.simulationVersion;
    header.runSeconds = journal.seconds;
    header.claimedScore = journal.score;
    header.claimedCoins = journal.coins;
    return true;
}

Verdict ReplayVerifier::Verify(std::string_view replay) const {
    const replay::Simulation game{RegisterScenes, kGameScene, false};
    const replay::VerifyResult r = replay::VerifyReplay(Bytes(replay), game);
    Verdict v;
    v.verified = r.verdict == replay::VerifyResult::Verdict::Valid;
    v.reason = r.reason;
    v.score = r.score;
    v.coins = r.coins;
    v.runSeconds = r.seconds;
    v.startFollowsSetUp = r.startFollowsSetUp;
    return v;
}

}  // namespace rw::server
