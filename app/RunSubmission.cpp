#include "app/RunSubmission.h"

#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/OnlineGameServices.h"
#include "replay/Journal.h"
#include "replay/ReplayFile.h"
#include "scoring/GPGSLeaderboards.h"
#include "scoring/Score.h"

namespace rw {

std::function<void(const replay::Journal&)> RunSubmitter(Engine& engine) {
    if (!dynamic_cast<OnlineGameServices*>(engine.gameServices())) return {};
    return [&engine](const replay::Journal& journal) {
        // A run with the hazards switched off proves no score, and one that scored nothing has
        // nothing to rank.
        if (journal.invulnerable || journal.score <= 0) return;
        // The journal ends just before its scene goes: the run's own counter is still there.
        Scene& scene = engine.scene();
        auto* leaderboards = scene.FindObjectOfType<GPGSLeaderboards>(true);
        const auto* score = scene.FindObjectOfType<Score>(true);
        if (!leaderboards || !score) {
            log::Error("game services: the finished run's scene has no ",
                       leaderboards ? "Score" : "GPGSLeaderboards",
                       "; its replay is not submitted");
            return;
        }
        const std::vector<std::uint8_t> bytes = replay::EncodeReplay(journal);
        // The scene's ticket, if it was dealt one, is the run's: its track came from that seed.
        const RunTicket* ticket = engine.gameServices()->runTicket();
        leaderboards->SubmitRun(score->runId, std::string(bytes.begin(), bytes.end()),
                                ticket ? *ticket : RunTicket{}, journal.seconds);
    };
}

}  // namespace rw
