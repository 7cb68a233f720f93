// Beast only here, as for the one-request client.
#include "tests/support/HttpConnection.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace rw::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {
// Sent in two parts cut at byte 10: StartSlowSignIn sends `{"device_i` and FinishSlowSignIn the
// rest, so both must cut at the same place.
const std::string kSlowBody = R"({"device_id":"device-slow-1","secret":"secret-of-device-slow-1"})";
}  // namespace

struct Connection::Impl {
    asio::io_context io;
    // Declared after `io`, which it refers to, so that it is destroyed first.
    beast::tcp_stream stream{io};
    // Kept between reads: one read may take in bytes of the next reply, and the next Read starts
    // from them.
    beast::flat_buffer buffer;
};

Connection::Connection(int port) : impl_(std::make_unique<Impl>()) {
    beast::error_code ec;
    impl_->stream.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
                          ec);
    EXPECT_FALSE(ec) << ec.message();
}

// Defined here because unique_ptr can delete Impl only where the type is complete.
Connection::~Connection() = default;

void Connection::SendRaw(const std::string& bytes) {
    beast::error_code ec;
    asio::write(impl_->stream, asio::buffer(bytes), ec);
    EXPECT_FALSE(ec) << ec.message();
}

HttpReply Connection::Read() {
    HttpReply reply;
    beast::error_code ec;
    http::response_parser<http::string_body> parser;
    http::read(impl_->stream, impl_->buffer, parser, ec);
    // A reply cut short ends here too, and the part that came is dropped.
    if (ec) return reply;
    reply.status = static_cast<int>(parser.get().result_int());
    reply.body = parser.get().body();
    for (const auto& field : parser.get()) {
        std::string name(field.name_string());
        // Tests look headers up in lower case; of a header sent twice, the last value stays.
        for (char& ch : name) ch = static_cast<char>(std::tolower(ch));
        reply.headers[name] = std::string(field.value());
    }
    return reply;
}

HttpReply Connection::Get(const std::string& target) {
    SendRaw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return Read();
}

void StartSlowSignIn(Connection& c) {
    // Content-Length gives the whole body's size, so after these 10 bytes the server still waits
    // for the others.
    c.SendRaw(
        "POST /v1/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(kSlowBody.size()) + "\r\n\r\n" + kSlowBody.substr(0, 10));
}

void FinishSlowSignIn(Connection& c) {
    c.SendRaw(kSlowBody.substr(10));
}

bool SlowRequestInHand(const ServerProcess& s) {
    // The newline and the space pin the match to the sample's own line, passing over "# HELP" and
    // "# TYPE" lines and longer names.
    const std::string gauge = "\nrollway_http_requests_in_flight ";
    // 1000 tries with 10 ms between them: about ten seconds, plus the scrapes' own time.
    for (int i = 0; i < 1000; ++i) {
        const std::string body = s.Get("/metrics").body;
        const std::size_t at = body.find(gauge);
        if (at != std::string::npos && std::atoi(body.c_str() + at + gauge.size()) >= 2)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool Refused(int port) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    beast::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    // A connection that succeeds, or fails in another way, gives false.
    return ec == asio::error::connection_refused;
}

}  // namespace rw::test
