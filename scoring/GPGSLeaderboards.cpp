/*
 * Passes scores, finished runs and the request for the leaderboard screen on to the engine's
 * game-services client, which is looked up again at each call. Without a client the request is
 * logged as an error and dropped. Answers to submissions arrive in callbacks that log a success
 * and ignore a failure.
 */
#include "scoring/GPGSLeaderboards.h"

#include <cstdint>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/services/GameServices.h"
#include "scoring/GPGSIds.h"

namespace rw {

// The empty run id marks a score that is handed over outside a run, as at sign-in.
void GPGSLeaderboards::UpdateLeaderboardScore(int score) {
    UpdateLeaderboardScore(score, {});
}

void GPGSLeaderboards::UpdateLeaderboardScore(int score, const std::string& runId) {
    GameServicesClient* client = engine().gameServices();
    if (!client) {
        log::Error("game services: this launch has no client; score ", score, " is not submitted");
        return;
    }
    client->ReportScore(static_cast<std::int64_t>(score),
                        GPGSIds::leaderboard_high_score(engine().config()), runId,
                        ProcessScoreReport);
}

void GPGSLeaderboards::SubmitRun(const std::string& runId, std::string replay, RunTicket ticket,
                                 double seconds) {
    GameServicesClient* client = engine().gameServices();
    if (!client) {
        log::Error("game services: this launch has no client; run ", runId, " is not submitted");
        return;
    }
    // replay and ticket are moved into the run, so neither may be read below this line.
    FinishedRun run{runId, GPGSIds::leaderboard_high_score(engine().config()), std::move(replay),
                    std::move(ticket), seconds};
    // runId is captured by value, since the caller's string may be gone when the answer comes.
    client->SubmitRun(run, [runId](bool kept) {
        if (kept) log::Info("run ", runId, " kept for the leaderboard server");
    });
}

void GPGSLeaderboards::OpenLeaderboard() {
    GameServicesClient* client = engine().gameServices();
    if (!client) {
        log::Error("game services: this launch has no client; there is no leaderboard to show");
        return;
    }
    client->ShowLeaderboardUI();
}

void GPGSLeaderboards::ProcessScoreReport(bool success) {
    if (success) log::Info("score updated");
}

void RegisterGPGSLeaderboards(Registry& r) {
    // The cast picks the one-argument overload; the bare name would be ambiguous.
    r.Class<GPGSLeaderboards>("GPGSLeaderboards")
        .Operation("UpdateLeaderboardScore", static_cast<void (GPGSLeaderboards::*)(int)>(
                                                 &GPGSLeaderboards::UpdateLeaderboardScore))
        .Operation("OpenLeaderboard", &GPGSLeaderboards::OpenLeaderboard);
}

}  // namespace rw
