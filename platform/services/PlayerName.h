// Player names as the game keeps them. A name comes from a login, a provider or a leaderboard file
// that another program may have written; whatever its source, it is cut to this length where it
// enters, so nothing downstream (the file, the list, the one-line fitting of the screen) ever
// handles more.
#pragma once

#include <string>
#include <string_view>

namespace rw {

// Characters (code points), not bytes.
inline constexpr int kMaxPlayerNameLength = 32;

// The name's first kMaxPlayerNameLength characters; a character is never cut in half.
std::string CapPlayerName(std::string_view name);

}  // namespace rw
