// HttpTransport over libcurl: one worker thread sends the calls in order on one reused handle
// (so a keep-alive connection to the server is kept), and Poll hands the answers back on the
// game thread. Destroying it stops the call in flight at once and drops the rest unanswered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/services/HttpTransport.h"

namespace rw {

class CurlTransport final : public HttpTransport {
public:
    // Seconds to connect, and for a whole call.
    static constexpr long kConnectTimeout = 5;
    static constexpr long kCallTimeout = 20;

    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Send(HttpCall call, std::function<void(HttpReply)> done) override;
    void Poll() override;
    int pending() const override;

private:
    struct Job {
        HttpCall call;
        std::function<void(HttpReply)> done;
        HttpReply reply;
    };
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;  // not yet sent
    std::deque<Job> answered_;
    int inFlight_ = 0;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    std::thread worker_;
};

}  // namespace rw
