// The test client's HTTP side, kept out of the header so that only this file compiles Beast.
#include "tests/support/ServerProcess.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cctype>

namespace rw::test {

HttpReply ServerProcess::Call(const HttpCall& call) const {
    namespace beast = boost::beast;
    namespace http = beast::http;
    HttpReply reply;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)},
                   ec);
    if (ec) {
        ADD_FAILURE() << "cannot connect: " << ec.message();
        return reply;
    }
    http::request<http::string_body> req{http::string_to_verb(call.method), call.target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
    if (!call.body.empty()) req.set(http::field::content_type, call.contentType);
    for (const auto& [name, value] : call.headers) req.set(name, value);
    req.body() = call.body;
    req.prepare_payload();
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    http::read(stream, buffer, parser, ec);
    if (ec) {
        ADD_FAILURE() << call.method << " " << call.target << ": " << ec.message();
        return reply;
    }
    const auto& res = parser.get();
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    for (const auto& field : res) {
        std::string name(field.name_string());
        for (char& ch : name) ch = static_cast<char>(std::tolower(ch));
        reply.headers[name] = std::string(field.value());
    }
    return reply;
}

std::string ServerProcess::RawExchange(const std::string& bytes) const {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::beast::error_code ec;
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)},
                   ec);
    EXPECT_FALSE(ec) << ec.message();
    boost::asio::write(socket, boost::asio::buffer(bytes), ec);
    std::string out;
    char buf[4096];
    while (true) {
        const std::size_t n = socket.read_some(boost::asio::buffer(buf), ec);
        out.append(buf, n);
        if (ec) break;
    }
    return out;
}

}  // namespace rw::test
