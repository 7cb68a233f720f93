/*
 * Judges a replay by playing it: VerifyReplay decodes the bytes, builds a private engine, runs a
 * Player to the last frame and compares what came out with the journal, and ToJson turns the
 * result into text. A return before the frame loop leaves the verdict at its default, Refused,
 * with a reason. Once the loop has run, the verdict is either Mismatch or Valid.
 */
#include "replay/Verify.h"

#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/services/GameServices.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"
#include "replay/Player.h"
#include "replay/ReplayFile.h"

namespace rw::replay {

VerifyResult VerifyReplay(std::span<const std::uint8_t> bytes, const Simulation& simulation) {
    VerifyResult result;
    Journal journal;
    if (!DecodeReplay(bytes, journal, result.reason)) return result;
    // Set before the check below, so a refused result still reports the switch.
    result.invulnerable = journal.invulnerable;
    if (journal.invulnerable && !simulation.allowInvulnerable) {
        result.reason = "it was played with the ball invulnerable, a test switch";
        return result;
    }
    if (!simulation.registerScenes) {
        result.reason = "no game to play the replay in";
        return result;
    }
    // Locals are destroyed in reverse order, so the player goes before the engine, and the engine
    // before the store it was built on. Keep the declarations in this order.
    MemoryStore store;
    Engine engine(store);
    engine.SetSimulationOnly(true);
    // Services that never answer: what they would have reported is in the journal already.
    std::string why;
    engine.SetAds(MakeRewardedVideoService("never", engine.config(), why));
    engine.SetGameServices(MakeGameServicesClient("offline", engine.config(), {}, why));
    simulation.registerScenes(engine);
    Player player(engine, journal);
    if (!player.Begin(simulation.gameScene, result.reason)) return result;
    while (player.PlayFrame()) {
    }
    result.frames = player.frame();
    result.score = player.score();
    result.coins = player.coins();
    result.seconds = player.seconds();
    result.firstDivergingSecond = player.firstDivergingSecond();
    result.startFollowsSetUp = player.startFollowsSetUp();
    // Stands unless the last branch is reached. The tests go from the earliest sign of trouble to
    // the latest: inputs that no longer fit, the first second that differs, the final state, then
    // the claimed totals. Seconds are compared exactly, with no tolerance, because the same steps
    // must add up to the same double.
    result.verdict = VerifyResult::Verdict::Mismatch;
    if (!player.error().empty()) {
        result.reason = "the run no longer fits its inputs: " + player.error();
    } else if (result.firstDivergingSecond) {
        result.reason = "the state differs from second " +
                        std::to_string(result.firstDivergingSecond) + " of game time";
    } else if (!player.finalHashMatches()) {
        result.reason = "the final state differs";
    } else if (result.score != journal.score || result.coins != journal.coins ||
               result.seconds != journal.seconds) {
        result.reason = "the replay claims score " + std::to_string(journal.score) + ", " +
                        std::to_string(journal.coins) + " coins";
    } else {
        result.verdict = VerifyResult::Verdict::Valid;
    }
    return result;
}

std::string ToJson(const VerifyResult& r) {
    const char* verdict = r.verdict == VerifyResult::Verdict::Valid      ? "valid"
                          : r.verdict == VerifyResult::Verdict::Mismatch ? "mismatch"
                                                                         : "refused";
    JsonWriter w;
    w.BeginObject()
        .Field("verdict", verdict)
        .Field("score", static_cast<std::int64_t>(r.score))
        .Field("coins", static_cast<std::int64_t>(r.coins))
        .Field("seconds", r.seconds)
        .Field("frames", r.frames)
        .Field("firstDivergingSecond", static_cast<std::uint64_t>(r.firstDivergingSecond))
        .Field("invulnerable", r.invulnerable)
        .Field("reason", r.reason)
        .EndObject();
    return w.str();
}

}  // namespace rw::replay
