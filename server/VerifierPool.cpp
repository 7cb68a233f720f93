#include "server/VerifierPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Log.h"
#include "server/Storage.h"
#include "server/Verifier.h"

namespace rw::server {

namespace {

constexpr int kVerifierNice = 10;

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

VerifierPool::VerifierPool(Storage& storage, const Verifier& verifier, int threads,
                           VerifierSettings settings)
    : storage_(storage),
      verifier_(verifier),
      threadCount_(std::max(1, threads)),
      settings_(settings) {}

VerifierPool::~VerifierPool() {
    Stop();
}

void VerifierPool::Start(const std::string& node) {
    if (!threads_.empty()) return;
    node_ = node;
    try {
        storage_.ReleaseRuns(node_);
    } catch (const std::exception& e) {
        // Those claims' leases run out by themselves.
        log::Error("verifier: cannot hand back the claims of an earlier ", node_, ": ", e.what());
    }
    for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { Work(); });
}

void VerifierPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || threads_.empty()) {
            stopping_ = true;
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
    try {
        storage_.ReleaseRuns(node_);
    } catch (const std::exception& e) {
        log::Error("verifier: cannot hand back unfinished runs: ", e.what());
    }
}

void VerifierPool::Add(std::int64_t) {
    {
        std::lock_guard lock(mutex_);
        ++hints_;
    }
    wake_.notify_one();
}

std::size_t VerifierPool::Queued() const {
    std::lock_guard lock(mutex_);
    return hints_;
}

std::uint64_t VerifierPool::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

bool VerifierPool::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void VerifierPool::Work() {
    // Below the request threads: answering a submission at once matters more than how soon it
    // is verified, and idle cores catch the queue up.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kVerifierNice);
    bool reported = false;
    while (!Stopping()) {
        std::vector<std::int64_t> claimed;
        bool reachable = true;
        try {
            claimed = storage_.ClaimRuns(node_, 1, settings_.leaseSeconds, NowSeconds());
            reported = false;
        } catch (const std::exception& e) {
            reachable = false;
            if (!reported) log::Error("verifier: cannot read the queue now: ", e.what());
            reported = true;
        }
        if (!claimed.empty()) {
            {
                std::lock_guard lock(mutex_);
                if (hints_ > 0) --hints_;
            }
            if (Verify(claimed.front())) continue;
            reachable = false;
        }
        std::unique_lock lock(mutex_);
        if (reachable && hints_ > 0) {
            // Another node took that run first; the hint is spent.
            --hints_;
            continue;
        }
        wake_.wait_for(lock, settings_.poll,
                       [&] { return stopping_ || (reachable && hints_ > 0); });
    }
}

bool VerifierPool::Verify(std::int64_t id) {
    Verdict v;
    try {
        const std::optional<std::string> replay = storage_.RunReplay(id);
        if (!replay) return true;  // the account went, with its runs
        v = verifier_.Verify(*replay);
        ReplayHeader claimed;
        std::string why;
        // What the run's own file says it scored must be what it scores played again.
        if (v.verified && verifier_.ReadHeader(*replay, claimed, why) &&
            (claimed.claimedScore != v.score || claimed.claimedCoins != v.coins)) {
            v.verified = false;
            v.reason = "the replay claims a score of " + std::to_string(claimed.claimedScore) +
                       " and " + std::to_string(claimed.claimedCoins) +
                       " coins; played again it scores " + std::to_string(v.score) + " with " +
                       std::to_string(v.coins);
        }
        // A ticket's seed only means something if the run's track came from it: the file
        // also holds where the run's generator began, which a forger could choose.
        if (v.verified && !v.startFollowsSetUp) {
            const std::optional<Run> run = storage_.FindRun(id);
            if (run && !run->ticketId.empty()) {
                v.verified = false;
                v.reason =
                    "the run's track does not follow from its ticket's seed: it did not "
                    "start as the first run of a fresh game";
            }
        }
    } catch (const std::exception& e) {
        // Still pending and still this node's until its lease runs out: handed back now where
        // the store lets us, so another node need not wait.
        log::Error("run ", id, " could not be verified now: ", e.what());
        try {
            storage_.ReleaseRun(id, node_);
        } catch (const std::exception&) {
        }
        return false;
    }
    // The verdict is kept through a short outage: it is stored once the database is back, as
    // long as the run is still this node's to finish.
    const std::int64_t until = NowSeconds() + settings_.leaseSeconds;
    while (true) {
        try {
            storage_.FinishRun(id, v.verified ? RunStatus::Verified : RunStatus::Rejected, v.reason,
                               v.score, v.coins);
            break;
        } catch (const std::exception& e) {
            log::Error("run ", id, " verdict not stored yet: ", e.what());
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, settings_.poll, [&] { return stopping_; }) ||
                NowSeconds() >= until)
                return false;
        }
    }
    log::Info("run ", id, v.verified ? " verified: score " : " rejected: ",
              v.verified ? std::to_string(v.score) : v.reason);
    std::lock_guard lock(mutex_);
    ++done_;
    return true;
}

}  // namespace rw::server
