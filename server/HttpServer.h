// HTTP/1.1 on Boost.Beast: keep-alive connections served by coroutines on a few threads, bodies
// capped before they are read, idle and slow connections closed. On SIGTERM or SIGINT it drains:
// it stops accepting, answers what it is reading or handling (with the connection closed after),
// and returns when those are done or the drain time is up. A second signal stops it at once.
#pragma once

#include <memory>
#include <string>

namespace rw::server {

class Api;
class Operations;

struct HttpSettings {
    std::string address = "127.0.0.1";
    int port = 8080;  // 0: any free port
    int threads = 4;
    std::size_t maxBodyBytes = 512 * 1024;
    int idleSeconds = 30;
    double drainSeconds = 10;
};

class HttpServer {
public:
    // `ops` answers its own paths before the API and sees every answer; it may be null.
    HttpServer(Api& api, HttpSettings settings, Operations* ops = nullptr);
    ~HttpServer();
    // Binds the address; false with why when it cannot.
    bool Listen(std::string& error);
    int port() const;
    // Serves until SIGINT or SIGTERM, then drains. False when the drain time ran out with
    // requests still in hand.
    bool Run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rw::server
