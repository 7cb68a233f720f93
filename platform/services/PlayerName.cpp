/*
 * Walks UTF-8 names one code point at a time, either to cut them at the length limit or to find
 * the first reason to refuse them.
 */
#include "platform/services/PlayerName.h"

#include "platform/ui/Font.h"

namespace rw {

std::string CapPlayerName(std::string_view name) {
    std::size_t pos = 0;
    // `pos` advances by whole code points, so the cut falls between characters: 40 two-byte
    // letters stop at byte 64, and a shorter name comes back whole.
    for (int length = 0; pos < name.size() && length < kMaxPlayerNameLength; ++length)
        NextCodePoint(name, pos);
    return std::string(name.substr(0, pos));
}

namespace {

// Control characters, and the invisible ones that reorder or hide the text around them: a name
// shows as what it is.
bool Unprintable(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || cp == 0xFFFD ||
           (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
}

}  // namespace

std::string PlayerNameProblem(std::string_view name) {
    int length = 0;
    bool blank = true;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t cp = NextCodePoint(name, pos);
        if (Unprintable(cp)) return "A name may hold only printable characters.";
        blank = blank && cp == U' ';
        ++length;
    }
    // Tested before the upper limit, so 40 spaces are reported as lacking a character, not as too
    // long.
    if (length == 0 || blank) return "A name needs at least 1 character.";
    if (length > kMaxPlayerNameLength)
        return "A name may have at most " + std::to_string(kMaxPlayerNameLength) + " characters.";
    return {};
}

}  // namespace rw
