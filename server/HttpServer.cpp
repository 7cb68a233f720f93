/*
 * Carries HTTP between sockets and Api::Handle with coroutines on one io_context. Listen opens the
 * acceptor and must succeed before Run, which starts the Accept loop and lends the context its
 * threads, the caller's included. Accept spawns one Session per connection; a Session reads a
 * request, copies it into an HttpRequest, calls the API and writes the answer, again and again
 * until either side wants the connection closed. Acceptor, signals and settings are shared through
 * Impl.
 */
#include "server/HttpServer.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "server/Api.h"

namespace rw::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;

// `code` and `message` go into the JSON as they stand, so they must hold nothing that needs
// escaping, such as a quote or a backslash.
http::response<http::string_body> ErrorResponse(http::status status, unsigned version,
                                                std::string_view code, std::string_view message) {
    http::response<http::string_body> res{status, version};
    res.set(http::field::content_type, "application/json");
    res.body() = std::string("{\"error\":{\"code\":\"") + std::string(code) + "\",\"message\":\"" +
                 std::string(message) + "\"}}";
    res.keep_alive(false);
    res.prepare_payload();
    return res;
}

}  // namespace

// The order of the members matters: io is built from settings.threads, and acceptor and signals
// are built on io, so each must come after what it uses. Destruction runs the other way, which
// lets both go before their io_context does.
struct HttpServer::Impl {
    Api& api;
    HttpSettings settings;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Taken over from the moment the server exists, before it says it listens: a stop sent
    // right after that line must still end it cleanly, not by the signal's default action.
    asio::signal_set signals{io, SIGINT, SIGTERM};

    Impl(Api& a, HttpSettings s) : api(a), settings(std::move(s)), io(settings.threads) {}

    asio::awaitable<void> Session(tcp::socket socket) {
        beast::tcp_stream stream(std::move(socket));
        beast::error_code ec;
        const std::string remote = stream.socket().remote_endpoint(ec).address().to_string();
        // Kept across requests: a read may bring in the first bytes of the next request, and they
        // wait here. The parser is made anew each time, as it takes one message only.
        beast::flat_buffer buffer;
        while (true) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(settings.maxBodyBytes);
            parser.header_limit(kMaxHeaderBytes);
            // One deadline for the whole read, not for each piece, so a client that trickles its
            // request in is cut off just like an idle one.
            stream.expires_after(std::chrono::seconds(settings.idleSeconds));
            co_await http::async_read(stream, buffer, parser,
                                      asio::redirect_error(asio::use_awaitable, ec));
            // The client has finished, gone away or stayed silent too long; there is nobody to
            // send an error to.
            if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
                ec == asio::error::connection_reset || ec == asio::error::eof)
                break;
            if (ec) {
                // Tell the client what was wrong with its request, then close: the rest of
                // the stream cannot be trusted to start a new request.
                const bool tooLarge = ec == http::error::body_limit ||
                                      ec == http::error::header_limit ||
                                      ec == http::error::buffer_overflow;
                // 11 is how Beast writes HTTP/1.1; a request that failed to parse has no version
                // to copy.
                auto res = tooLarge
                               ? ErrorResponse(http::status::payload_too_large, 11, "too_large",
                                               "the request is larger than this server takes")
                               : ErrorResponse(http::status::bad_request, 11, "bad_request",
                                               "the request is not well-formed HTTP");
                co_await http::async_write(stream, res,
                                           asio::redirect_error(asio::use_awaitable, ec));
                break;
            }
            http::request<http::string_body> req = parser.release();
            HttpRequest in;
            in.method = std::string(req.method_string());
            in.target = std::string(req.target());
            // Only the body is moved out of req; its version and keep-alive wish are still read
            // for the answer.
            in.body = std::move(req.body());
            in.remote = remote;
            in.authorization = std::string(req[http::field::authorization]);
            in.origin = std::string(req[http::field::origin]);
            in.contentType = std::string(req[http::field::content_type]);
            // A plain call, not awaited: it holds this thread until the answer is made, so with 4
            // threads at most 4 requests are handled at once.
            HttpResponse out = api.Handle(in);

            http::response<http::string_body> res{static_cast<http::status>(out.status),
                                                  req.version()};
            if (!out.contentType.empty()) res.set(http::field::content_type, out.contentType);
            for (const auto& [name, value] : out.headers) res.set(name, value);
            res.body() = std::move(out.body);
            res.keep_alive(req.keep_alive());
            // Sets Content-Length from the body, so it must follow the body's assignment.
            res.prepare_payload();
            co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
            if (ec || !res.keep_alive()) break;
        }
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

    asio::awaitable<void> Accept() {
        while (true) {
            beast::error_code ec;
            tcp::socket socket =
                co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec == asio::error::operation_aborted) co_return;
            // One failed accept, say of a client that has already hung up, must not end the loop.
            if (ec) continue;
            socket.set_option(tcp::no_delay(true), ec);
            asio::co_spawn(acceptor.get_executor(), Session(std::move(socket)), asio::detached);
        }
    }
};

HttpServer::HttpServer(Api& api, HttpSettings settings)
    : impl_(std::make_unique<Impl>(api, std::move(settings))) {}

// Defined here, where Impl is complete; unique_ptr could not delete it from the header.
HttpServer::~HttpServer() = default;

bool HttpServer::Listen(std::string& error) {
    beast::error_code ec;
    // Takes literal addresses only and looks up no names: "localhost" is refused.
    const auto address = asio::ip::make_address(impl_->settings.address, ec);
    if (ec) {
        error = "\"" + impl_->settings.address + "\" is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->settings.port));
    auto& acc = impl_->acceptor;
    // Stops at the first step that fails and leaves its error in ec. The address reuse option must
    // come between open and bind; it lets a restarted server bind while old connections are still
    // in TIME_WAIT.
    if (acc.open(endpoint.protocol(), ec) ||
        acc.set_option(tcp::acceptor::reuse_address(true), ec) || acc.bind(endpoint, ec) ||
        acc.listen(asio::socket_base::max_listen_connections, ec)) {
        error = "cannot listen on " + impl_->settings.address + ":" +
                std::to_string(impl_->settings.port) + ": " + ec.message();
        return false;
    }
    return true;
}

// Asks the socket rather than the settings, so after Listen with port 0 it gives the port the
// system chose.
int HttpServer::port() const {
    beast::error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

void HttpServer::Run() {
    impl_->signals.async_wait([this](const beast::error_code&, int) { impl_->io.stop(); });
    asio::co_spawn(impl_->io, impl_->Accept(), asio::detached);
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread runs the context as well: 4 threads means 3 started
    // here.
    for (int i = 1; i < impl_->settings.threads; ++i)
        threads.emplace_back([this] { impl_->io.run(); });
    impl_->io.run();
    for (auto& t : threads) t.join();
}

}  // namespace rw::server
