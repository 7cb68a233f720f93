// A connection kept open across requests, for what a one-request client cannot show: keep-alive,
// a request cut short, a server that stops between two requests.
#pragma once

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/ServerProcess.h"

namespace rw::test {

// One connection kept open across requests, and raw bytes when a test needs a request cut short.
class Connection {
public:
    explicit Connection(int port) : stream_(io_) {
        boost::beast::error_code ec;
        stream_.connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    void SendRaw(const std::string& bytes) {
        boost::beast::error_code ec;
        boost::asio::write(stream_, boost::asio::buffer(bytes), ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    // The reply, or status 0 when the server closed the connection instead.
    HttpReply Read() {
        HttpReply reply;
        boost::beast::error_code ec;
        boost::beast::http::response_parser<boost::beast::http::string_body> parser;
        boost::beast::http::read(stream_, buffer_, parser, ec);
        if (ec) return reply;
        reply.status = static_cast<int>(parser.get().result_int());
        reply.body = parser.get().body();
        for (const auto& field : parser.get()) {
            std::string name(field.name_string());
            for (char& ch : name) ch = static_cast<char>(std::tolower(ch));
            reply.headers[name] = std::string(field.value());
        }
        return reply;
    }
    HttpReply Get(const std::string& target) {
        SendRaw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return Read();
    }

private:
    boost::asio::io_context io_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
};

// A sign-in whose header is sent and whose body is held back: the server has it in hand until
// FinishSlowSignIn sends the rest.
inline const std::string kSlowBody =
    R"({"device_id":"device-slow-1","secret":"secret-of-device-slow-1"})";
inline void StartSlowSignIn(Connection& c) {
    c.SendRaw(
        "POST /v1/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(kSlowBody.size()) + "\r\n\r\n" + kSlowBody.substr(0, 10));
}
inline void FinishSlowSignIn(Connection& c) {
    c.SendRaw(kSlowBody.substr(10));
}

// Until the server counts a request in flight besides the scrape that asks (bounded).
inline bool SlowRequestInHand(const ServerProcess& s) {
    const std::string gauge = "\nrollway_http_requests_in_flight ";
    for (int i = 0; i < 1000; ++i) {
        const std::string body = s.Get("/metrics").body;
        const std::size_t at = body.find(gauge);
        if (at != std::string::npos && std::atoi(body.c_str() + at + gauge.size()) >= 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A new connection is refused (the server no longer listens).
inline bool Refused(int port) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::beast::error_code ec;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
                   ec);
    return ec == boost::asio::error::connection_refused;
}

}  // namespace rw::test
