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

// Why `name` cannot be a player's name, as one line for the player; empty when it can: 1 to
// kMaxPlayerNameLength characters of well-formed UTF-8, none of them a control or invisible
// formatting character, and not only spaces.
std::string PlayerNameProblem(std::string_view name);

}  // namespace rw
