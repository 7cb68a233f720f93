// Run tickets: a seed and an expiry the server hands out at the start of an online run, signed
// with the server's key so it can be checked without a look-up, and kept in the store so it can
// be used once only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/Storage.h"

namespace rw::server {

// "v1.<id>.<account>.<seed>.<issued>.<expires>.<mac>", the mac over everything before it.
std::string SignTicket(const Ticket& ticket, std::string_view key);
// The ticket when its form and signature hold; why not otherwise. Expiry is the caller's check.
std::optional<Ticket> ReadTicket(std::string_view text, std::string_view key, std::string& why);

}  // namespace rw::server
