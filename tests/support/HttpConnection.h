// A connection kept open across requests, for what a one-request client cannot show: keep-alive,
// a request cut short, a server that stops between two requests.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ServerProcess.h"

namespace rw::test {

class Connection {
public:
    explicit Connection(int port);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SendRaw(const std::string& bytes);
    // The reply, or status 0 when the server closed the connection instead.
    HttpReply Read();
    HttpReply Get(const std::string& target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A sign-in whose header is sent and whose body is held back: the server has it in hand until
// FinishSlowSignIn sends the rest.
void StartSlowSignIn(Connection& c);
void FinishSlowSignIn(Connection& c);
// Until the server counts a request in flight besides the scrape that asks (bounded).
bool SlowRequestInHand(const ServerProcess& s);

// A new connection is refused (the server no longer listens).
bool Refused(int port);

}  // namespace rw::test
