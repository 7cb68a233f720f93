// How the online services reach their server: one HTTP request at a time in, its answer out. The
// desktop and headless builds send over libcurl on a thread of its own, the browser with its
// fetch; neither ever blocks the frame. Answers reach their callbacks on the game thread, from
// Poll, never from inside Send.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rw {

struct HttpCall {
    std::string method = "GET";  // "GET", "POST", "PUT", "DELETE"
    std::string url;             // http:// or https:// only
    std::string body;            // sent as application/json when not empty
    std::string bearer;  // the session token, sent as "Authorization: Bearer ..."; never logged
};

struct HttpReply {
    // 0: no answer came (no connection, a timeout, an answer too large): `error` says why.
    int status = 0;
    std::string body;
    std::string error;
    // The server's Retry-After in seconds; -1 when it sent none.
    int retryAfter = -1;
};

class HttpTransport {
public:
    // Answers larger than this are cut off and reported as no answer: nothing of ours is bigger
    // than a replay, and replays are capped far below it.
    static constexpr std::size_t kMaxReplyBytes = 4 * 1024 * 1024;

    virtual ~HttpTransport() = default;
    // Queues the call; `done` runs from a later Poll. Calls are answered in the order sent.
    virtual void Send(HttpCall call, std::function<void(HttpReply)> done) = 0;
    // On the game thread, once a frame: hands finished calls to their callbacks.
    virtual void Poll() = 0;
    // Calls sent and not yet handed back.
    virtual int pending() const = 0;
};

// The build's own transport: libcurl on the desktop and headless, fetch in the browser.
std::unique_ptr<HttpTransport> MakeHttpTransport();

}  // namespace rw
