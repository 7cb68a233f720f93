// The test client's HTTP side, kept out of the header so that only this file compiles Beast.
#include "tests/support/ServerProcess.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <sqlite3.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cctype>

namespace rw::test {

namespace {

// One word for sh -c, whatever it holds.
std::string Quoted(const std::string& text) {
    // Inside single quotes the shell expands nothing. A quote in the text closes the word, adds an
    // escaped quote and opens it again, so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What a command prints, without its last newline; a failure is noted when it fails.
std::string Output(const std::string& command) {
    CommandResult r = RunCommand(command);
    if (r.status != 0) ADD_FAILURE() << command << " failed (" << r.status << "): " << r.out;
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
    return r.out;
}

std::string Deployment() {
    return Quoted(std::string(ROLLWAY_SOURCE_DIR) + "/tests/cluster/deployment.sh");
}

}  // namespace

void ServerProcess::UseCluster() {
    Output(Deployment() + " empty " + Quoted(cluster_));
    const std::string url = Output(Quoted(std::string(ROLLWAY_SOURCE_DIR) + "/scripts/cluster") +
                                   " url " + Quoted(cluster_));
    const std::size_t colon = url.rfind(':');
    if (url.starts_with("http://127.0.0.1:") && colon != std::string::npos)
        port_ = std::atoi(url.c_str() + colon + 1);
    if (port_ <= 0) ADD_FAILURE() << "no cluster answers in " << cluster_ << ": " << url;
}

std::string ServerProcess::QueryOne(const std::string& sql) const {
    if (!cluster_.empty())
        return Output(Deployment() + " query " + Quoted(cluster_) + " " + Quoted(sql));
    std::string out;
    sqlite3* db = nullptr;
    // Read-only, so a query can neither change the running server's data nor create a missing
    // file.
    if (sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // A NULL column has a null text pointer, which std::string cannot take. NULL, no row and
        // bad SQL all end as the empty string.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // Must come before the close, which SQLite refuses while a statement is open; a null
        // statement is accepted.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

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
    // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1.
    http::request<http::string_body> req{http::string_to_verb(call.method), call.target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!call.token.empty()) req.set(http::field::authorization, "Bearer " + call.token);
    if (!call.body.empty()) req.set(http::field::content_type, call.contentType);
    // set replaces a field of the same name, so a caller's header wins over the ones above.
    for (const auto& [name, value] : call.headers) req.set(name, value);
    req.body() = call.body;
    // Derives Content-Length from the body, so it has to follow the body's assignment.
    req.prepare_payload();
    http::write(stream, req, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit for a response, 8 MB, to 64 MiB.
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
        // HttpReply::Header looks names up exactly, so they are stored in one case; a repeated
        // header keeps its last value.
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
    // Reads until an error, normally the end of file at the server's close, so the bytes sent must
    // lead the server to close the connection or this waits on.
    while (true) {
        const std::size_t n = socket.read_some(boost::asio::buffer(buf), ec);
        out.append(buf, n);
        if (ec) break;
    }
    return out;
}

}  // namespace rw::test
