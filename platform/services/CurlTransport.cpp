/*
 * Runs HTTP calls on a worker thread and returns their answers through two queues. Send puts a job
 * in waiting_ and wakes the worker; Work takes it, performs it with libcurl outside the lock and
 * moves it to answered_; Poll then runs the callbacks on its caller's thread. One mutex guards
 * both queues, the count and stopping_, while abort_ is atomic because the progress callback reads
 * it without the lock during a transfer.
 */
#include "platform/services/CurlTransport.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace rw {

namespace {

// What the callbacks gather for one call. It lives on the worker's stack for the length of the
// transfer, and libcurl hands its address back as the user pointer.
struct Received {
    std::string body;
    int retryAfter = -1;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& r = *static_cast<Received*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the body never grows past the limit; one of exactly the limit
    // still passes. The flag lets Work tell this stop from other write errors.
    if (r.body.size() + n > HttpTransport::kMaxReplyBytes) {
        r.tooLarge = true;
        return 0;  // stops the transfer
    }
    r.body.append(data, n);
    return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& r = *static_cast<Received*>(user);
    const std::size_t n = size * count;
    constexpr std::string_view kRetryAfter = "retry-after:";
    // The data libcurl passes is not null-terminated, and strtol needs an end, hence the copy.
    // "Retry-After: 30" gives 30: the name is matched in lower case and strtol skips the space.
    std::string line(data, n);
    if (line.size() > kRetryAfter.size()) {
        std::string name = line.substr(0, kRetryAfter.size());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == kRetryAfter) {
            char* end = nullptr;
            const long seconds = std::strtol(line.c_str() + kRetryAfter.size(), &end, 10);
            // Only the delay in seconds is understood; a date counts as none.
            if (end != line.c_str() + kRetryAfter.size() && seconds >= 0 && seconds < 86400)
                r.retryAfter = static_cast<int>(seconds);
        }
    }
    // Any other count would make libcurl abort the transfer, so headers of no interest are
    // accepted too.
    return n;
}

// A nonzero result makes curl_easy_perform return early with an error.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& r = *static_cast<Received*>(user);
    return r.stopping && r.stopping->load() ? 1 : 0;
}

}  // namespace

CurlTransport::CurlTransport() {
    static std::once_flag once;
    // Global setup is once per process, shared by all instances, and done before a worker creates
    // its handle.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    worker_ = std::thread([this] { Work(); });
}

CurlTransport::~CurlTransport() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        stopping_ = true;
    }
    // The call in flight ends at its next progress report rather than at its timeout.
    abort_ = true;
    wake_.notify_all();
    worker_.join();
}

void CurlTransport::Send(HttpCall call, std::function<void(HttpReply)> done) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(Job{std::move(call), std::move(done), {}});
        // Counted until Poll collects the answer, so pending() covers calls waiting, being sent
        // and answered but not yet delivered.
        ++inFlight_;
    }
    wake_.notify_one();
}

void CurlTransport::Poll() {
    std::deque<Job> due;
    {
        std::lock_guard lock(mutex_);
        // Callbacks run after the lock is released, so one may call Send without deadlocking; the
        // swap also leaves answers that arrive meanwhile for the next Poll.
        due.swap(answered_);
        inFlight_ -= static_cast<int>(due.size());
    }
    for (Job& job : due)
        if (job.done) job.done(std::move(job.reply));
}

int CurlTransport::pending() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

void CurlTransport::Work() {
    CURL* curl = curl_easy_init();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            // Tested before the queue is read, so jobs still waiting at shutdown are dropped, not
            // sent.
            if (stopping_) break;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        HttpReply& reply = job.reply;
        // Without a handle each call still gets an answer, so its callback runs and the count
        // comes back down.
        if (!curl) {
            reply.error = "the HTTP library could not start";
        } else {
            Received received;
            received.stopping = &abort_;
            // Clears the previous call's options, such as its body and headers, but keeps live
            // connections for reuse.
            curl_easy_reset(curl);
            curl_easy_setopt(curl, CURLOPT_URL, job.call.url.c_str());
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
            // Keeps libcurl from using signals for timeouts, which would not suit a worker thread.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeout);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, kCallTimeout);
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, job.call.method.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
            curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
            curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &received);
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, "Accept: application/json");
            if (!job.call.body.empty()) {
                headers = curl_slist_append(headers, "Content-Type: application/json");
                // libcurl keeps only the pointer, so job must stay in place until the transfer
                // ends. Setting a body implies POST, but the custom method above still names the
                // request.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.call.body.c_str());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(job.call.body.size()));
            }
            std::string authorization;
            if (!job.call.bearer.empty()) {
                authorization = "Authorization: Bearer " + job.call.bearer;
                headers = curl_slist_append(headers, authorization.c_str());
            }
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            const CURLcode code = curl_easy_perform(curl);
            // The transfer reads this list, so it can be freed only once curl_easy_perform has
            // returned.
            curl_slist_free_all(headers);
            // The header line held the token: it goes from memory with the call.
            authorization.assign(authorization.size(), '\0');
            // This means the exchange completed, whatever the HTTP status: a 404 lands here with
            // its status and body. Only a failed transfer fills in error.
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                reply.status = static_cast<int>(status);
                reply.body = std::move(received.body);
                reply.retryAfter = received.retryAfter;
            } else {
                reply.error = received.tooLarge ? "the answer was larger than any the game takes"
                                                : curl_easy_strerror(code);
            }
        }
        {
            std::lock_guard lock(mutex_);
            // Once shutdown has begun nobody will collect the answer, so it is dropped along with
            // its callback.
            if (stopping_) break;
            answered_.push_back(std::move(job));
        }
    }
    if (curl) curl_easy_cleanup(curl);
}

std::unique_ptr<HttpTransport> MakeHttpTransport() {
    return std::make_unique<CurlTransport>();
}

}  // namespace rw
