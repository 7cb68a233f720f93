// The server's paths as patterns: what a request is counted and logged under. A label never holds
// the path as sent, so no run number, board name or stray text a client made up reaches a metric
// or a log line, and the number of series stays fixed.
#pragma once

#include <cstddef>
#include <string_view>

namespace rw::server {

enum class Route : std::size_t {
    Healthz,
    Readyz,
    Metrics,
    Health,
    SignIn,
    Me,
    MeName,
    Tickets,
    Runs,
    Run,
    RunReplay,
    Boards,
    Board,
    BoardMe,
    Other,  // any path the server does not serve
    Count
};
inline constexpr std::size_t kRouteCount = static_cast<std::size_t>(Route::Count);

// The pattern of a path (no query), "/v1/runs/{run_id}" for "/v1/runs/12".
Route RouteOf(std::string_view path);
const char* RouteName(Route route);

}  // namespace rw::server
