/*
 * Reads a five-line text replay and reaches its verdict by arithmetic alone. Both methods go
 * through Parse, so they accept the same texts: ReadHeader hands out the claimed values, while
 * Verify computes score and coins afresh and refuses the run when the coins differ from those
 * claimed.
 */
#include "server/ScriptedVerifier.h"

#include <charconv>
#include <cmath>

namespace rw::server {

namespace {

struct Script {
    ReplayHeader header;
    std::uint64_t inputs = 0;
};

bool Parse(std::string_view text, Script& s, std::string& why) {
    constexpr std::string_view kMagic = "rollway-scripted-replay 1\n";
    if (!text.starts_with(kMagic)) {
        why = "not a replay";
        return false;
    }
    text.remove_prefix(kMagic.size());
    const char* names[] = {"seed ", "seconds ", "score ", "coins ", "inputs "};
    std::string_view fields[5];
    for (int i = 0; i < 5; ++i) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A line must end in a newline; checking that here also keeps nl + 1 below from being
        // computed from npos.
        if (nl == std::string_view::npos || !line.starts_with(names[i])) {
            why = "cut short";
            return false;
        }
        line.remove_prefix(std::string_view(names[i]).size());
        fields[i] = line;
        text.remove_prefix(nl + 1);
    }
    auto read = [&](std::string_view f, auto& out) {
        const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
        return ec == std::errc() && end == f.data() + f.size();
    };
    // A number must fill its field, so an empty one or "12x" is refused. from_chars also reads
    // "inf" and "nan" as doubles, hence the finite check.
    if (!read(fields[0], s.header.seed) || !read(fields[1], s.header.runSeconds) ||
        !read(fields[2], s.header.claimedScore) || !read(fields[3], s.header.claimedCoins) ||
        !read(fields[4], s.inputs) || !std::isfinite(s.header.runSeconds)) {
        why = "a damaged value";
        return false;
    }
    s.header.simulationVersion = 1;
    return true;
}

}  // namespace

bool ScriptedVerifier::ReadHeader(std::string_view replay, ReplayHeader& header,
                                  std::string& why) const {
    Script s;
    if (!Parse(replay, s, why)) return false;
    header = s.header;
    return true;
}

Verdict ScriptedVerifier::Verify(std::string_view replay) const {
    Verdict v;
    Script s;
    if (!Parse(replay, s, v.reason)) return v;
    v.runSeconds = s.header.runSeconds;
    // The first three seconds are the start-up, when the score stands still.
    v.score = static_cast<std::int64_t>(std::max(0.0, s.header.runSeconds - 3) * 100);
    // The product wraps at 64 bits, as unsigned arithmetic may. Seed 57 with inputs 0 gives 57 %
    // 50 = 7 coins.
    v.coins = static_cast<std::int64_t>((s.header.seed ^ (s.inputs * 2654435761u)) % 50);
    if (v.coins != s.header.claimedCoins) {
        v.reason = "the run played again diverges from its replay (coins)";
        return v;
    }
    v.verified = true;
    return v;
}

}  // namespace rw::server
