// One keep-alive HTTP/1.1 connection to the balancer, made again after any failure, as a game's
// client keeps one: every call has a deadline, and a failure is an answer of status 0.
#pragma once

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace rw::cluster {

struct Reply {
    int status = 0;  // 0: no answer (refused, reset, timed out)
    std::string body;
    std::string error;           // why there was no answer
    int retryAfterSeconds = -1;  // the Retry-After header, when sent
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class Client {
public:
    Client(std::string host, unsigned short port);
    Reply Call(const std::string& method, const std::string& target, const std::string& body = "",
               const std::string& token = "",
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

private:
    bool Connect(std::chrono::milliseconds timeout, std::string& error);

    std::string host_;
    unsigned short port_;
    boost::asio::io_context io_;
    std::unique_ptr<boost::beast::tcp_stream> stream_;
    boost::beast::flat_buffer buffer_;
};

// "http://HOST:PORT" into its parts; false for anything else.
bool ParseUrl(const std::string& url, std::string& host, unsigned short& port);

}  // namespace rw::cluster
