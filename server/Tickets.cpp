/*
 * Turns a ticket into signed text and back. Both directions depend on the same key: the MAC covers
 * the exact bytes before the last dot, and reading checks it before any field is parsed. Nothing
 * is kept between calls.
 */
#include "server/Tickets.h"

#include <charconv>
#include <vector>

#include "server/Crypto.h"

namespace rw::server {

namespace {

constexpr std::size_t kMaxTicketBytes = 256;

// The whole string must be one number: "12x" stops early and fails, as does a value too big for T.
// Twenty characters fit the longest 64-bit decimals, sign included.
template <class T>
bool Number(std::string_view s, T& out) {
    if (s.empty() || s.size() > 20) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// The id must hold no dot, or ReadTicket would count seven parts and refuse the ticket.
std::string SignTicket(const Ticket& t, std::string_view key) {
    const std::string body = "v1." + t.id + "." + std::to_string(t.accountId) + "." +
                             std::to_string(t.seed) + "." + std::to_string(t.issuedAt) + "." +
                             std::to_string(t.expiresAt);
    return body + "." + ToBase64Url(Mac(key, body));
}

std::optional<Ticket> ReadTicket(std::string_view text, std::string_view key, std::string& why) {
    // One reason serves every refusal below; only success clears it.
    why = "the ticket is not one of this server's";
    if (text.size() > kMaxTicketBytes) return std::nullopt;
    const std::size_t lastDot = text.rfind('.');
    if (lastDot == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(0, lastDot);
    const std::optional<std::string> mac = FromBase64Url(text.substr(lastDot + 1));
    if (!mac || !MacMatches(key, body, *mac)) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t dot = body.find('.', at);
        // For the last part, npos as the length means the rest of body.
        parts.push_back(body.substr(at, dot == std::string_view::npos ? dot : dot - at));
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    Ticket t;
    if (parts.size() != 6 || parts[0] != "v1" || parts[1].empty() ||
        !Number(parts[2], t.accountId) || !Number(parts[3], t.seed) ||
        !Number(parts[4], t.issuedAt) || !Number(parts[5], t.expiresAt))
        return std::nullopt;
    t.id = std::string(parts[1]);
    why.clear();
    return t;
}

}  // namespace rw::server
