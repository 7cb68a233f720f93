// Threads that play submitted runs again and record their verdicts. The queue is the store's: a
// run waits there, committed, from the moment it is accepted; each thread claims one at a time
// under a lease, so with many nodes on one database every run is taken by one of them, and the
// run of a node that died mid-verification goes to another once its lease runs out. The store
// is polled; a run added on this node wakes a thread at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rw::server {

class Storage;
class Verifier;

struct VerifierSettings {
    // Longer than any verification takes: a lease that runs out while its run is still being
    // played lets a second node verify it too (harmless, but wasted).
    std::int64_t leaseSeconds = 120;
    // How often an idle thread looks for runs other nodes added, or whose lease ran out.
    std::chrono::milliseconds poll{1000};
};

class VerifierPool {
public:
    VerifierPool(Storage& storage, const Verifier& verifier, int threads,
                 VerifierSettings settings = {});
    ~VerifierPool();  // Stop()
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Starts the threads, claiming as `node` (unique among the live nodes on one database).
    // The claims a previous process of that name left are handed back first.
    void Start(const std::string& node);
    // Finishes the verifications in hand and hands back whatever this node still holds.
    void Stop();

    // A run this node stored: a thread looks at once rather than at its next poll.
    void Add(std::int64_t runId);
    // Runs added here that no thread has claimed since.
    std::size_t Queued() const;
    std::uint64_t Done() const;

private:
    void Work();
    // Plays the run again and stores the verdict; false when the store could not be reached.
    bool Verify(std::int64_t id);
    bool Stopping();

    Storage& storage_;
    const Verifier& verifier_;
    const int threadCount_;
    const VerifierSettings settings_;
    std::string node_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t hints_ = 0;
    std::uint64_t done_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace rw::server
