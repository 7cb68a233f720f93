#include "server/Week.h"

#include <chrono>
#include <cstdio>

namespace rw::server {

std::int64_t WeekOf(std::int64_t unixSeconds) {
    // Floor division: a moment before 1970 still falls in the week that holds it.
    std::int64_t day = unixSeconds / 86400;
    if (unixSeconds % 86400 < 0) --day;
    // Day 0 was a Thursday: Monday is three days on in each week counted from it.
    std::int64_t sinceMonday = (day + 3) % 7;
    if (sinceMonday < 0) sinceMonday += 7;
    return day - sinceMonday;
}

std::string DayText(std::int64_t day) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{day}}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

}  // namespace rw::server
