// rollway-cluster-driver: load and checks for a cluster of leaderboard servers behind a balancer.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/cluster/Client.h"
#include "tests/cluster/Driver.h"

namespace {

constexpr const char* kUsage =
    "usage: rollway-cluster-driver load|check|ticket --url http://HOST:PORT [options]\n"
    "  load    accounts sign in and send every replay of --replays (offline runs), retrying as\n"
    "          the game does; each acknowledged submission is added to the --acks files\n"
    "  check   every run of the --acks files verified with its replay's score, none twice, and\n"
    "          both boards exactly the best of each player; --expected FILE gets that board\n"
    "  ticket  one ticket, two runs recorded by --game on its seed, sent by --threads clients at\n"
    "          once: exactly one run taken\n"
    "options: --replays DIR (repeatable for check) --acks FILE (repeatable) --accounts N\n"
    "         --copies N --threads N --rate PER_SECOND --prefix NAME --seconds N (deadline)\n"
    "         --board NAME --game PATH\n";

// Takes the whole text or nothing: "10x" leaves p at the x, and a number too big for int sets ec.
// A number outside lo to hi is refused after out has been written, so a caller must not use out
// when this returns false.
bool Int(const char* s, int lo, int hi, int& out) {
    const char* end = s + std::strlen(s);
    const auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
    using rw::cluster::Options;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The mode is checked before any option is read, so a misspelt mode gets the plain usage and
    // not a complaint about an option.
    const std::string mode = argv[1];
    if (mode != "load" && mode != "check" && mode != "ticket") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Options o;
    std::string url;
    // Options come in pairs from argv[2] on: this loop's step passes the name and the ++i inside
    // passes the value.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // No option is a bare flag, so a name in last place is refused here, before its spelling
        // is looked at.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "rollway-cluster-driver: %s needs a value\n%s", a.c_str(), kUsage);
            return 2;
        }
        const char* v = argv[++i];
        // Stays true for the text options, whose values are taken as they come. Only a number
        // outside its range or an unknown name clears it. A repeated --replays or --acks adds to
        // its list; for the others the last one wins.
        bool ok = true;
        if (a == "--url")
            url = v;
        else if (a == "--replays")
            o.replays.push_back(v);
        else if (a == "--acks")
            o.acks.push_back(v);
        else if (a == "--expected")
            o.expected = v;
        else if (a == "--prefix")
            o.prefix = v;
        else if (a == "--board")
            o.board = v;
        else if (a == "--game")
            o.game = v;
        else if (a == "--accounts")
            ok = Int(v, 1, 1000000, o.accounts);
        else if (a == "--copies")
            ok = Int(v, 1, 64, o.copies);
        else if (a == "--threads")
            ok = Int(v, 1, 256, o.threads);
        else if (a == "--seconds")
            ok = Int(v, 1, 3600, o.seconds);
        else if (a == "--rate")
            ok = Int(v, 0, 1000000, o.rate);
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "rollway-cluster-driver: bad option %s %s\n%s", a.c_str(), v,
                         kUsage);
            return 2;
        }
    }
    // Parsed after the loop because --url may stand anywhere among the options. When it was not
    // given, ParseUrl gets an empty string.
    if (!rw::cluster::ParseUrl(url, o.host, o.port)) {
        std::fprintf(stderr, "rollway-cluster-driver: --url must be http://HOST:PORT\n");
        return 2;
    }
    // The three modes were checked at the top, so the usage below is reached only if a mode is
    // added to that check and not here.
    if (mode == "load") return rw::cluster::RunLoad(o);
    if (mode == "check") return rw::cluster::RunCheck(o);
    if (mode == "ticket") return rw::cluster::RunTicketTwice(o);
    std::fputs(kUsage, stderr);
    return 2;
}
