// HttpTransport over the browser's fetch (Emscripten's fetch API). The page's origin must be one
// the server allows (its CORS setting); the browser adds the Origin header itself. Answers arrive
// between frames on the page's one thread and wait for Poll.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/services/HttpTransport.h"

namespace rw {

namespace {

constexpr unsigned kCallTimeoutMs = 20000;

// Each Send makes a heap Job that travels as the fetch's userData. Finished takes it back, turns
// the outcome into a reply and queues that for Poll, so a caller's callback runs only inside Poll.
class FetchTransport final : public HttpTransport {
public:
    ~FetchTransport() override {
        // Fetches still under way find their transport gone and only free themselves.
        for (Job* job : flying_) job->owner = nullptr;
    }

    // The Job must outlive this call: the attributes point into its headers, its authorization
    // string and its body while the request runs. Finished frees it.
    void Send(HttpCall call, std::function<void(HttpReply)> done) override {
        auto* job = new Job;
        job->owner = this;
        job->call = std::move(call);
        job->done = std::move(done);
        job->headers = {"Accept", "application/json"};
        if (!job->call.body.empty()) {
            job->headers.push_back("Content-Type");
            job->headers.push_back("application/json");
        }
        if (!job->call.bearer.empty()) {
            job->authorization = "Bearer " + job->call.bearer;
            job->headers.push_back("Authorization");
            job->headers.push_back(job->authorization.c_str());
        }
        // The list alternates names and values and ends at a null: with a body and a bearer it
        // holds six strings, then the null.
        job->headers.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        // The init call zeroed the attributes, so copying at most one byte less than the array
        // leaves the method terminated.
        std::strncpy(attr.requestMethod, job->call.method.c_str(), sizeof attr.requestMethod - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = job->headers.data();
        if (!job->call.body.empty()) {
            attr.requestData = job->call.body.data();
            attr.requestDataSize = job->call.body.size();
        }
        attr.timeoutMSecs = kCallTimeoutMs;
        attr.userData = job;
        attr.onsuccess = Finished;
        attr.onerror = Finished;
        // Listed before the fetch starts, so Finished finds the job to remove whenever it runs.
        flying_.push_back(job);
        emscripten_fetch(&attr, job->call.url.c_str());
    }

    void Poll() override {
        // Swapped out first: a callback may call Send or Poll again without disturbing this loop,
        // and answers queued meanwhile wait for the next Poll.
        std::deque<Answered> due;
        due.swap(answered_);
        for (Answered& a : due)
            if (a.done) a.done(std::move(a.reply));
    }

    // Two fetches under way and one undelivered answer make 3; answers a running Poll has taken no
    // longer count.
    int pending() const override { return static_cast<int>(flying_.size() + answered_.size()); }

private:
    struct Job {
        FetchTransport* owner = nullptr;
        HttpCall call;
        std::function<void(HttpReply)> done;
        std::vector<const char*> headers;
        std::string authorization;
    };
    struct Answered {
        std::function<void(HttpReply)> done;
        HttpReply reply;
    };

    static void Finished(emscripten_fetch_t* fetch) {
        std::unique_ptr<Job> job(static_cast<Job*>(fetch->userData));
        if (FetchTransport* self = job->owner) {
            HttpReply reply;
            // A fetch refused by CORS or the network has status 0, like no answer at all.
            reply.status = fetch->status;
            if (reply.status == 0)
                reply.error = "the browser's fetch got no answer (offline, or refused by CORS)";
            else if (fetch->numBytes > kMaxReplyBytes) {
                // Status 0 makes an oversized answer look like none at all, with the body left
                // empty; one of exactly kMaxReplyBytes still passes.
                reply.status = 0;
                reply.error = "the answer was larger than any the game takes";
            } else if (fetch->data) {
                reply.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            }
            auto& flying = self->flying_;
            // The job leaves the list before it is freed, since the destructor writes through
            // every pointer there.
            flying.erase(std::remove(flying.begin(), flying.end(), job.get()), flying.end());
            self->answered_.push_back(Answered{std::move(job->done), std::move(reply)});
        }
        // Closing releases the fetch and its data, so the body is copied first; it also runs when
        // the transport is gone.
        emscripten_fetch_close(fetch);
    }

    std::vector<Job*> flying_;
    std::deque<Answered> answered_;
};

}  // namespace

std::unique_ptr<HttpTransport> MakeHttpTransport() {
    return std::make_unique<FetchTransport>();
}

}  // namespace rw
