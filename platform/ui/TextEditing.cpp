#include "platform/ui/TextEditing.h"

#include <algorithm>

#include "platform/ui/Font.h"

namespace rw {

namespace {

bool IsDigit(char32_t cp) {
    return cp >= U'0' && cp <= U'9';
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

}  // namespace

int SnapCaret(std::string_view text, int caret) {
    int c = std::clamp(caret, 0, static_cast<int>(text.size()));
    while (c > 0 && c < static_cast<int>(text.size()) &&
           (static_cast<unsigned char>(text[c]) & 0xC0) == 0x80)
        --c;
    return c;
}

int CodePointCount(std::string_view text) {
    int n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) NextCodePoint(text, pos);
    return n;
}

bool InsertFiltered(std::string& text, int& caret, std::string_view incoming, InputContent content,
                    int limit) {
    caret = SnapCaret(text, caret);
    // A numeric field takes what is typed as it is typed (its owner reads it and says what is
    // wrong): dropping a second point or an exponent's letter would turn "1,234.5" or "1e3" into
    // another number without a word. It only refuses what no number is written with; a paste
    // holding any such character goes in not at all rather than in part.
    if (content != InputContent::Standard)
        for (std::size_t pos = 0; pos < incoming.size();) {
            const char32_t cp = NextCodePoint(incoming, pos);
            const bool fits = IsDigit(cp) || cp == U'-' || cp == U'+' || cp == U' ' ||
                              (content == InputContent::Decimal &&
                               (cp == U'.' || cp == U',' || cp == U'e' || cp == U'E'));
            if (!fits && !IsControl(cp)) return false;
        }
    int count = CodePointCount(text);
    std::string add;
    for (std::size_t pos = 0; pos < incoming.size();) {
        char32_t cp = NextCodePoint(incoming, pos);
        // U+FFFD is what a malformed byte reads as; it never was a character anyone typed.
        bool malformed = cp == 0xFFFD || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
        if (IsControl(cp) || malformed) continue;
        if (limit > 0 && count >= limit) break;
        AppendUtf8(add, cp);
        ++count;
    }
    if (add.empty()) return false;
    text.insert(static_cast<std::size_t>(caret), add);
    caret += static_cast<int>(add.size());
    return true;
}

bool ApplyEditKey(std::string& text, int& caret, EditKey key) {
    caret = SnapCaret(text, caret);
    auto at = static_cast<std::size_t>(caret);
    switch (key) {
        case EditKey::Backspace: {
            if (at == 0) return false;
            std::size_t start = PreviousCodePointStart(text, at);
            text.erase(start, at - start);
            caret = static_cast<int>(start);
            return true;
        }
        case EditKey::Delete: {
            if (at >= text.size()) return false;
            std::size_t end = at;
            NextCodePoint(text, end);
            text.erase(at, end - at);
            return true;
        }
        case EditKey::Left:
            caret = static_cast<int>(PreviousCodePointStart(text, at));
            return false;
        case EditKey::Right:
            if (at < text.size()) NextCodePoint(text, at);
            caret = static_cast<int>(at);
            return false;
        case EditKey::Home:
            caret = 0;
            return false;
        case EditKey::End:
            caret = static_cast<int>(text.size());
            return false;
    }
    return false;
}

}  // namespace rw
