// Weekly boards turn over at Monday 00:00 UTC. A week is named by its Monday as a day number
// since 1970-01-01 (a Thursday), which is also how the store keys it.
#pragma once

#include <cstdint>
#include <string>

namespace rw::server {

std::int64_t WeekOf(std::int64_t unixSeconds);
// "2026-12-21" for a day number.
std::string DayText(std::int64_t day);

}  // namespace rw::server
