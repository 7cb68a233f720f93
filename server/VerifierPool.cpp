#include "server/VerifierPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Log.h"
#include "server/EventLog.h"
#include "server/Storage.h"
#include "server/Verifier.h"

namespace rw::server {

namespace {
constexpr int kVerifierNice = 10;
}  // namespace

const char* RejectionName(Rejection kind) {
    switch (kind) {
        case Rejection::ReplayDiverged:
            return "replay_diverged";
        case Rejection::ClaimedScore:
            return "claimed_score";
        case Rejection::TrackNotFromTicket:
            return "track_not_from_ticket";
        case Rejection::Count:
            break;
    }
    return "other";
}

VerifierPool::VerifierPool(Storage& storage, const Verifier& verifier, int threads)
    : storage_(storage), verifier_(verifier) {
    for (const std::int64_t id : storage_.PendingRuns()) queue_.push_back(id);
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void VerifierPool::Add(std::int64_t runId) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(runId);
    }
    wake_.notify_one();
}

std::size_t VerifierPool::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::uint64_t VerifierPool::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

VerifierCounts VerifierPool::Counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

std::optional<std::int64_t> VerifierPool::OldestPending() const {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> oldest;
    if (!queue_.empty()) oldest = queue_.front();
    if (!inHand_.empty() && (!oldest || *inHand_.begin() < *oldest)) oldest = *inHand_.begin();
    return oldest;
}

void VerifierPool::Work() {
    // Below the request threads: answering a submission at once matters more than how soon it
    // is verified, and idle cores catch the queue up.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kVerifierNice);
    while (true) {
        std::int64_t id = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            id = queue_.front();
            queue_.pop_front();
            inHand_.insert(id);
        }
        bool failed = false, finished = false;
        std::optional<Rejection> rejection;
        try {
            const std::optional<std::string> replay = storage_.RunReplay(id);
            if (replay) {
                Verdict v = verifier_.Verify(*replay);
                if (!v.verified) rejection = Rejection::ReplayDiverged;
                ReplayHeader claimed;
                std::string why;
                // What the run's own file says it scored must be what it scores played again.
                if (v.verified && verifier_.ReadHeader(*replay, claimed, why) &&
                    (claimed.claimedScore != v.score || claimed.claimedCoins != v.coins)) {
                    v.verified = false;
                    rejection = Rejection::ClaimedScore;
                    v.reason = "the replay claims a score of " +
                               std::to_string(claimed.claimedScore) + " and " +
                               std::to_string(claimed.claimedCoins) +
                               " coins; played again it scores " + std::to_string(v.score) +
                               " with " + std::to_string(v.coins);
                }
                // A ticket's seed only means something if the run's track came from it: the file
                // also holds where the run's generator began, which a forger could choose.
                if (v.verified && !v.startFollowsSetUp) {
                    const std::optional<Run> run = storage_.FindRun(id);
                    if (run && !run->ticketId.empty()) {
                        v.verified = false;
                        rejection = Rejection::TrackNotFromTicket;
                        v.reason =
                            "the run's track does not follow from its ticket's seed: it did not "
                            "start as the first run of a fresh game";
                    }
                }
                storage_.FinishRun(id, v.verified ? RunStatus::Verified : RunStatus::Rejected,
                                   v.reason, v.score, v.coins);
                finished = true;
                if (v.verified)
                    events::Write(log::Level::Info, "verdict",
                                  {{"run_id", id}, {"outcome", "verified"}, {"score", v.score}});
                else
                    events::Write(log::Level::Info, "verdict",
                                  {{"run_id", id},
                                   {"outcome", "rejected"},
                                   {"reason", RejectionName(*rejection)}});
            }
        } catch (const std::exception& e) {
            // Left pending in the store: the next start queues it again.
            failed = true;
            rejection.reset();
            log::Error("run ", id, " could not be verified now: ", e.what());
        }
        std::lock_guard lock(mutex_);
        ++done_;
        inHand_.erase(inHand_.find(id));
        if (failed)
            ++counts_.failed;
        else if (finished && rejection)
            ++counts_.rejected[static_cast<std::size_t>(*rejection)];
        else if (finished)
            ++counts_.verified;
    }
}

}  // namespace rw::server
