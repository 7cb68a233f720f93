#include "server/HttpServer.h"

#include <sys/socket.h>

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "server/Api.h"
#include "server/EventLog.h"
#include "server/Operations.h"
#include "server/Routes.h"

namespace rw::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;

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

using Strand = asio::strand<asio::io_context::executor_type>;

}  // namespace

struct HttpServer::Impl {
    Api& api;
    Operations* ops;
    HttpSettings settings;
    asio::io_context io;
    Strand acceptStrand{io.get_executor()};
    tcp::acceptor acceptor{acceptStrand};
    asio::steady_timer drainTimer{io};
    // Taken over from the moment the server exists, before it says it listens: a stop sent
    // right after that line must still end it cleanly, not by the signal's default action.
    asio::signal_set signals{io, SIGINT, SIGTERM};

    // Every open connection, so a drain can end the ones between requests. A connection is in
    // the set from its accept until just before its socket closes, so under the set's lock its
    // descriptor is its own. (A strand per connection would make ending it from another thread
    // an Asio call, but costs a fifth of the request rate; shutdown(2) is safe from any thread.)
    struct Connection {
        explicit Connection(int descriptor) : fd(descriptor) {}
        const int fd;
        // A request's header has arrived and its answer is not yet written.
        std::atomic<bool> busy{false};
    };
    std::mutex connectionsMutex;
    std::set<std::shared_ptr<Connection>> connections;
    std::atomic<int> busy{0};
    std::atomic<bool> draining{false};
    std::atomic<bool> signalled{false};
    std::atomic<bool> drainedInTime{true};

    Impl(Api& a, Operations* o, HttpSettings s)
        : api(a), ops(o), settings(std::move(s)), io(settings.threads) {}

    HttpResponse Answer(const HttpRequest& in) {
        const std::size_t q = in.target.find('?');
        const Route route = RouteOf(std::string_view(in.target).substr(0, q));
        const auto start = std::chrono::steady_clock::now();
        std::optional<HttpResponse> out;
        if (ops) out = ops->Handle(in, route);
        if (!out) out = api.Handle(in);
        if (ops)
            ops->Answered(
                route, in.method, *out,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return std::move(*out);
    }

    void RequestStarted(Connection& c) {
        c.busy.store(true);
        busy.fetch_add(1);
        if (ops) ops->requests().Started();
    }
    void RequestEnded(Connection& c) {
        if (!c.busy.exchange(false)) return;
        if (ops) ops->requests().Finished();
        if (busy.fetch_sub(1) == 1 && draining.load()) CloseIdle();
    }

    // Between requests a connection holds nothing: once nothing is in hand, a drain ends it.
    // Its read then finds the end of the stream on its own thread. A request whose first bytes
    // are arriving at this very moment is cut, as at any server's close of an idle connection:
    // a client retries those on a new connection.
    void CloseIdle() {
        std::lock_guard lock(connectionsMutex);
        for (const auto& c : connections)
            if (!c->busy.load()) ::shutdown(c->fd, SHUT_RD);
    }

    void Forget(const std::shared_ptr<Connection>& c) {
        bool last = false;
        {
            std::lock_guard lock(connectionsMutex);
            connections.erase(c);
            last = connections.empty();
        }
        // The drain's timer is left to go with the stopped context: it belongs to another thread.
        if (last && draining.load()) io.stop();
    }

    asio::awaitable<void> Session(tcp::socket socket, std::shared_ptr<Connection> conn) {
        beast::tcp_stream stream(std::move(socket));
        beast::error_code ec;
        const std::string remote = stream.socket().remote_endpoint(ec).address().to_string();
        beast::flat_buffer buffer;
        // A drain that began while this connection was being set up finds it here.
        const bool serving = !(draining.load() && busy.load() == 0);
        while (serving) {
            http::request_parser<http::string_body> parser;
            parser.body_limit(settings.maxBodyBytes);
            parser.header_limit(kMaxHeaderBytes);
            stream.expires_after(std::chrono::seconds(settings.idleSeconds));
            co_await http::async_read_header(stream, buffer, parser,
                                             asio::redirect_error(asio::use_awaitable, ec));
            if (!ec) {
                RequestStarted(*conn);
                if (!parser.is_done())
                    co_await http::async_read(stream, buffer, parser,
                                              asio::redirect_error(asio::use_awaitable, ec));
            }
            if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
                ec == asio::error::connection_reset || ec == asio::error::eof ||
                ec == asio::error::operation_aborted)
                break;
            if (ec) {
                // Tell the client what was wrong with its request, then close: the rest of
                // the stream cannot be trusted to start a new request.
                const bool tooLarge = ec == http::error::body_limit ||
                                      ec == http::error::header_limit ||
                                      ec == http::error::buffer_overflow;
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
            in.body = std::move(req.body());
            in.remote = remote;
            in.authorization = std::string(req[http::field::authorization]);
            in.origin = std::string(req[http::field::origin]);
            in.contentType = std::string(req[http::field::content_type]);
            in.forwarded = req.count(http::field::forwarded) > 0 ||
                           req.count("X-Forwarded-For") > 0 || req.count("X-Real-IP") > 0;
            HttpResponse out = Answer(in);

            http::response<http::string_body> res{static_cast<http::status>(out.status),
                                                  req.version()};
            if (!out.contentType.empty()) res.set(http::field::content_type, out.contentType);
            for (const auto& [name, value] : out.headers) res.set(name, value);
            res.body() = std::move(out.body);
            // While draining every answer closes its connection: the client's next request
            // goes to a node that stays.
            res.keep_alive(req.keep_alive() && !draining.load());
            res.prepare_payload();
            co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
            RequestEnded(*conn);
            if (ec || !res.keep_alive()) break;
        }
        RequestEnded(*conn);
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Out of the set before the socket closes (with the stream, after this).
        Forget(conn);
    }

    asio::awaitable<void> Accept() {
        while (true) {
            beast::error_code ec;
            tcp::socket socket =
                co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (ec) continue;
            socket.set_option(tcp::no_delay(true), ec);
            auto conn = std::make_shared<Connection>(socket.native_handle());
            {
                std::lock_guard lock(connectionsMutex);
                connections.insert(conn);
            }
            asio::co_spawn(io, Session(std::move(socket), conn), asio::detached);
        }
    }

    // On the acceptor's strand, so no accept completes in between: once a new connection is
    // refused, every request read after that is answered as a draining node's.
    void BeginDrain() {
        draining.store(true);
        if (ops) ops->BeginDrain();
        beast::error_code ec;
        acceptor.close(ec);
        events::Write(log::Level::Info, "draining",
                      {{"requests_in_hand", static_cast<std::int64_t>(busy.load())}});
        drainTimer.expires_after(
            std::chrono::milliseconds(static_cast<std::int64_t>(settings.drainSeconds * 1000)));
        drainTimer.async_wait([this](const beast::error_code& e) {
            if (e) return;
            drainedInTime.store(false);
            log::Error("the drain time ran out with ", busy.load(), " requests in hand");
            io.stop();
        });
        bool none = false;
        {
            std::lock_guard lock(connectionsMutex);
            none = connections.empty();
        }
        if (none) {
            drainTimer.cancel();
            io.stop();
            return;
        }
        if (busy.load() == 0) CloseIdle();
    }
};

HttpServer::HttpServer(Api& api, HttpSettings settings, Operations* ops)
    : impl_(std::make_unique<Impl>(api, ops, std::move(settings))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::Listen(std::string& error) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl_->settings.address, ec);
    if (ec) {
        error = "\"" + impl_->settings.address + "\" is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->settings.port));
    auto& acc = impl_->acceptor;
    if (acc.open(endpoint.protocol(), ec) ||
        acc.set_option(tcp::acceptor::reuse_address(true), ec) || acc.bind(endpoint, ec) ||
        acc.listen(asio::socket_base::max_listen_connections, ec)) {
        error = "cannot listen on " + impl_->settings.address + ":" +
                std::to_string(impl_->settings.port) + ": " + ec.message();
        return false;
    }
    return true;
}

int HttpServer::port() const {
    beast::error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

bool HttpServer::Run() {
    Impl& m = *impl_;
    std::function<void(const beast::error_code&, int)> onSignal = [&](const beast::error_code& ec,
                                                                      int) {
        if (ec) return;
        if (m.signalled.exchange(true)) {
            // Asked again: the operator will not wait for the drain.
            m.drainedInTime.store(false);
            m.io.stop();
            return;
        }
        asio::post(m.acceptStrand, [&m] { m.BeginDrain(); });
        m.signals.async_wait(onSignal);
    };
    m.signals.async_wait(onSignal);
    asio::co_spawn(m.acceptStrand, m.Accept(), asio::detached);
    std::vector<std::thread> threads;
    for (int i = 1; i < m.settings.threads; ++i) threads.emplace_back([&m] { m.io.run(); });
    m.io.run();
    for (auto& t : threads) t.join();
    return m.drainedInTime.load();
}

}  // namespace rw::server
