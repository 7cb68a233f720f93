// Submits scores to the best-score leaderboard and opens the leaderboard screen.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/services/GameServices.h"

namespace rw {

class Registry;

class GPGSLeaderboards : public Behaviour {
public:
    // Reports the score (as a 64-bit score) to the leaderboard named by GPGSIds.
    void UpdateLeaderboardScore(int score);
    // The same for a hand-over of the run `runId`: the run's later hand-overs raise its one row.
    void UpdateLeaderboardScore(int score, const std::string& runId);
    // Hands the finished run `runId` with its replay (and the ticket it was dealt from, if any)
    // to the client for the leaderboard server, which ranks the score it computes from the
    // replay; a client without a server refuses it.
    void SubmitRun(const std::string& runId, std::string replay, RunTicket ticket = {},
                   double seconds = 0);
    // Asks the client to show its leaderboard screen; bound to the menu's leaderboard button.
    void OpenLeaderboard();
    // The client's answer to a submission. A failed one is not retried: the best score goes again
    // at the next sign-in.
    static void ProcessScoreReport(bool success);
};

// GPGSLeaderboards's fields and operations, for the snapshot and the script.
void RegisterGPGSLeaderboards(Registry& registry);

}  // namespace rw
