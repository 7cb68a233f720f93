// HTTP/1.1 on Boost.Beast: keep-alive connections served by coroutines on a few threads, bodies
// capped before they are read, idle and slow connections closed.
#pragma once

#include <memory>
#include <string>

namespace rw::server {

class Api;

struct HttpSettings {
    std::string address = "127.0.0.1";
    int port = 8080;  // 0: any free port
    int threads = 4;
    std::size_t maxBodyBytes = 512 * 1024;
    int idleSeconds = 30;
};

class HttpServer {
public:
    HttpServer(Api& api, HttpSettings settings);
    ~HttpServer();
    // Binds the address; false with why when it cannot.
    bool Listen(std::string& error);
    int port() const;
    // Serves until SIGINT or SIGTERM.
    void Run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rw::server
