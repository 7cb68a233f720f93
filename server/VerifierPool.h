// Threads that play submitted runs again and record their verdicts. Jobs are run ids: the replay
// is read from the store when its turn comes, so a queue of thousands holds no replay in memory,
// and the runs still pending when the server stopped are queued again when it starts.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace rw::server {

class Storage;
class Verifier;

// Why a run played again was rejected, as few kinds as an operator can watch.
enum class Rejection { ReplayDiverged, ClaimedScore, TrackNotFromTicket, Count };
inline constexpr std::size_t kRejectionCount = static_cast<std::size_t>(Rejection::Count);
const char* RejectionName(Rejection kind);

struct VerifierCounts {
    std::uint64_t verified = 0;
    std::uint64_t failed = 0;  // could not be verified now (left pending)
    std::array<std::uint64_t, kRejectionCount> rejected{};
};

class VerifierPool {
public:
    VerifierPool(Storage& storage, const Verifier& verifier, int threads);
    ~VerifierPool();  // finishes the verification in hand, leaves the rest pending in the store
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    void Add(std::int64_t runId);
    std::size_t Queued() const;
    std::uint64_t Done() const;
    VerifierCounts Counts() const;
    // The oldest run waiting or in hand (run ids grow with time), if any.
    std::optional<std::int64_t> OldestPending() const;

private:
    void Work();

    Storage& storage_;
    const Verifier& verifier_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::int64_t> queue_;
    std::uint64_t done_ = 0;
    VerifierCounts counts_;
    std::multiset<std::int64_t> inHand_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace rw::server
