/*
 * Delivers answers through a queue that Update empties, so a callback does not run inside the call
 * that asked for it, and builds on that queue a provider whose sign-ins, reports and renames fail.
 * A request wraps its work in a closure and hands it to Later; the next Update runs the closures
 * in order. Initialize must come before Activate, and Ready lets a derived provider check that
 * both have happened. The presenter is looked up when the screen is shown, so one set after the
 * request but before Update still gets it.
 */
#include "platform/services/GameServicesProviders.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/ui/Font.h"

namespace rw {

namespace {

void Answer(const std::function<void(bool)>& done, bool success) {
    if (done) done(success);
}

}  // namespace

const LeaderboardRows* LeaderboardView::Find(const std::string& leaderboardId) const {
    // The pointer returned leads into this view's own vector, so it holds only as long as the view
    // lives and its list is unchanged.
    for (const LeaderboardRows& rows : leaderboards)
        if (rows.leaderboardId == leaderboardId) return &rows;
    return nullptr;
}

// ---- What both providers share ----------------------------------------------------------------

void QueuedGameServices::Initialize(const GameServicesConfig& config) {
    config_ = config;
    initialized_ = true;
    Debug("initialised");
}

void QueuedGameServices::Activate() {
    if (!initialized_) {
        log::Error("game services: activated before it was initialised; it stays inactive");
        return;
    }
    activated_ = true;
    Debug("active");
}

void QueuedGameServices::SetLeaderboardPresenter(LeaderboardPresenter* presenter) {
    presenter_ = presenter;
}

void QueuedGameServices::RemoveLeaderboardPresenter(LeaderboardPresenter* presenter) {
    if (presenter_ == presenter) presenter_ = nullptr;
}

void QueuedGameServices::Update(Engine&, double) {
    if (queue_.empty()) return;
    std::vector<std::function<void()>> due;
    // The whole queue is taken before anything runs, because a callback may call Later and grow
    // queue_ during the loop. With two closures queued, the first of which queues a third, this
    // Update runs two and leaves one.
    due.swap(queue_);
    for (auto& work : due) work();
}

void QueuedGameServices::SubmitRun(const FinishedRun& run, std::function<void(bool kept)> done) {
    // Only the identifier is captured, so the replay's bytes are not held until the next Update.
    Later([this, id = run.runId, done = std::move(done)] {
        Debug("run ", id, " not kept: this provider delivers no runs");
        Answer(done, false);
    });
}

void QueuedGameServices::FetchReplay(const std::string&,
                                     std::function<void(bool ok, std::string bytes)> done) {
    Later([done = std::move(done)] {
        if (done) done(false, {});
    });
}

void QueuedGameServices::Later(std::function<void()> work) {
    queue_.push_back(std::move(work));
}

bool QueuedGameServices::Ready(const char* asking) const {
    if (activated_) return true;
    log::Error("game services: ", asking, " before the client was initialised and activated");
    return false;
}

void QueuedGameServices::Present(const LeaderboardView& view) {
    if (!presenter_) {
        log::Error("game services: no leaderboard screen to show");
        return;
    }
    // The providers build the view inside the queued closure, so a presenter must copy whatever it
    // needs after this call returns.
    presenter_->ShowLeaderboard(view);
}

// ---- offline ----------------------------------------------------------------------------------

void OfflineGameServices::Authenticate(std::function<void(bool success)> done) {
    Later([this, done = std::move(done)] {
        Debug("offline: sign-in failed");
        Answer(done, false);
    });
}

void OfflineGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                      const std::string&, std::function<void(bool success)> done) {
    Later([this, score, leaderboardId, done = std::move(done)] {
        Debug("offline: score ", score, " for \"", leaderboardId, "\" not reported");
        Answer(done, false);
    });
}

void OfflineGameServices::RenamePlayer(
    const std::string&, std::function<void(bool success, const std::string& why)> done) {
    Later([done = std::move(done)] {
        if (done) done(false, "The leaderboard is offline: there is no name to change.");
    });
}

void OfflineGameServices::ShowLeaderboardUI() {
    Later([this] { Present(LeaderboardView{}); });
}

}  // namespace rw
