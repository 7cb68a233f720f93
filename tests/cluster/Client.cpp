/*
 * Sends HTTP requests over one kept connection and turns each outcome into a Reply. Call connects
 * when no stream is held, runs the write and then the read on its own io_context until they finish
 * or the deadline passes, and copies out status, body and Retry-After. A failure drops the stream,
 * so the next Call connects again. The stream, buffer and io_context are unguarded, so a Client
 * belongs to one thread.
 */
#include "tests/cluster/Client.h"

#include <charconv>

namespace rw::cluster {

namespace beast = boost::beast;
namespace http = beast::http;

Client::Client(std::string host, unsigned short port) : host_(std::move(host)), port_(port) {}

bool Client::Connect(std::chrono::milliseconds timeout, std::string& error) {
    stream_ = std::make_unique<beast::tcp_stream>(io_);
    // Bytes left over from an earlier connection would otherwise be parsed as the start of the
    // next answer.
    buffer_.clear();
    beast::error_code ec;
    stream_->expires_after(timeout);
    stream_->connect({boost::asio::ip::make_address(host_, ec), port_}, ec);
    if (ec) {
        error = "connect: " + ec.message();
        stream_.reset();
        return false;
    }
    stream_->socket().set_option(boost::asio::ip::tcp::no_delay(true), ec);
    return true;
}

Reply Client::Call(const std::string& method, const std::string& target, const std::string& body,
                   const std::string& token, std::chrono::milliseconds timeout) {
    Reply reply;
    if (!stream_ && !Connect(timeout, reply.error)) return reply;
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, host_);
    req.keep_alive(true);
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    beast::error_code ec;
    // Synchronous calls on a tcp_stream honour its expiry only through the async paths, so the
    // deadline is kept by running the operations asynchronously on our own io_context.
    stream_->expires_after(timeout);
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    bool done = false;
    http::async_write(*stream_, req, [&](beast::error_code e, std::size_t) {
        if (e) {
            ec = e;
            done = true;
            return;
        }
        http::async_read(*stream_, buffer_, parser, [&](beast::error_code e2, std::size_t) {
            ec = e2;
            done = true;
        });
    });
    // An io_context that has run out of work stays stopped, and without the restart run_one would
    // return 0 at once on the next call.
    io_.restart();
    while (!done && io_.run_one() > 0) {
    }
    if (ec || !done) {
        reply.error = method + " " + target + ": " + (ec ? ec.message() : "no answer");
        // A connection that failed midway may still hold part of an answer, so it is not reused.
        stream_.reset();
        return reply;
    }
    const auto& res = parser.get();
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    if (const auto it = res.find(http::field::retry_after); it != res.end()) {
        // Only a value that is a whole number counts: "3" gives 3, while "3s" or an HTTP date
        // leaves retryAfterSeconds at -1.
        int v = -1;
        const std::string s(it->value());
        const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (err == std::errc() && end == s.data() + s.size()) reply.retryAfterSeconds = v;
    }
    if (!res.keep_alive()) stream_.reset();
    return reply;
}

bool ParseUrl(const std::string& url, std::string& host, unsigned short& port) {
    constexpr std::string_view kScheme = "http://";
    if (!url.starts_with(kScheme)) return false;
    std::string rest = url.substr(kScheme.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    host = rest.substr(0, colon);
    unsigned v = 0;
    const char* b = rest.data() + colon + 1;
    const char* e = rest.data() + rest.size();
    const auto [end, err] = std::from_chars(b, e, v);
    if (err != std::errc() || end != e || v == 0 || v > 65535 || host.empty()) return false;
    port = static_cast<unsigned short>(v);
    return true;
}

}  // namespace rw::cluster
