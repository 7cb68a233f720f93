// One-line text editing on UTF-8 with a byte caret that always sits on a code point boundary.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Widgets.h"

namespace rw {

// The caret limited to the text and moved back to the start of the code point it points into.
int SnapCaret(std::string_view text, int caret);
int CodePointCount(std::string_view text);

// Inserts what was typed or pasted at the caret, one code point at a time: control characters
// (newlines included) are dropped, a numeric `content` refuses the whole of what holds a character
// no number is written with, and nothing goes in past `limit` code points (0: no limit). True when
// the text changed.
bool InsertFiltered(std::string& text, int& caret, std::string_view incoming, InputContent content,
                    int limit);

enum class EditKey { Backspace, Delete, Left, Right, Home, End };
// True when the text changed (the caret may move either way).
bool ApplyEditKey(std::string& text, int& caret, EditKey key);

}  // namespace rw
