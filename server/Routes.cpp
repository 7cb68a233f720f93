/*
 * Sorts a request's path into one of a fixed set of patterns. RouteOf tries the fixed paths by
 * exact match, then takes run and board paths apart by prefix and suffix, and RouteName turns the
 * result back into its pattern. Both need kNames to stand in the order of the Route enum.
 */
#include "server/Routes.h"

#include <algorithm>

namespace rw::server {

namespace {

constexpr const char* kNames[kRouteCount] = {
    "/healthz",
    "/readyz",
    "/metrics",
    "/v1/health",
    "/v1/signin",
    "/v1/me",
    "/v1/me/name",
    "/v1/tickets",
    "/v1/runs",
    "/v1/runs/{run_id}",
    "/v1/runs/{run_id}/replay",
    "/v1/boards",
    "/v1/boards/{board}",
    "/v1/boards/{board}/me",
    "other",
};

// One path segment, no slash in it, not empty.
bool IsSegment(std::string_view s) {
    return !s.empty() && s.find('/') == std::string_view::npos;
}

bool IsNumber(std::string_view s) {
    return !s.empty() && s.size() <= 20 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Route RouteOf(std::string_view path) {
    // Route::Run is the first pattern with a placeholder, so indexes 0 to 8 are compared whole.
    for (std::size_t i = 0; i < static_cast<std::size_t>(Route::Run); ++i)
        if (path == kNames[i]) return static_cast<Route>(i);
    if (path == "/v1/boards") return Route::Boards;
    constexpr std::string_view kRuns = "/v1/runs/", kBoards = "/v1/boards/";
    if (path.starts_with(kRuns)) {
        std::string_view rest = path.substr(kRuns.size());
        const bool replay = rest.ends_with("/replay");
        // For "/v1/runs/12/replay" the rest is "12/replay"; without its last 7 characters "12" is
        // left, which must be a number by itself.
        if (replay) rest.remove_suffix(7);
        if (IsNumber(rest)) return replay ? Route::RunReplay : Route::Run;
        return Route::Other;
    }
    if (path.starts_with(kBoards)) {
        std::string_view rest = path.substr(kBoards.size());
        const bool me = rest.ends_with("/me");
        if (me) rest.remove_suffix(3);
        if (IsSegment(rest)) return me ? Route::BoardMe : Route::Board;
    }
    return Route::Other;
}

const char* RouteName(Route route) {
    const auto i = static_cast<std::size_t>(route);
    return i < kRouteCount ? kNames[i] : kNames[kRouteCount - 1];
}

}  // namespace rw::server
