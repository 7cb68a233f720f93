// A stored value as one line of text that says its kind: "i:42", "f:1.5", "s:any text". For
// stores that keep only text (the browser's localStorage), so an int comes back an int.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/KeyValueStore.h"

namespace rw {

std::string EncodeStoredValue(const StoredValue& value);
// The value, or nothing with the reason in `error` when the text is not one of ours (or was
// damaged): no kind, an unknown kind, or a number that is not the whole text in the game's one
// number grammar (platform/Charconv.h; a float must also be finite).
std::optional<StoredValue> DecodeStoredValue(std::string_view text, std::string& error);

// The browser hands every entry over in one text: the key and then the value, each written as its
// length in bytes, ':' and its bytes ("4:Coin4:i:12"). Lengths rather than separators, so no byte
// of a key or value (a NUL included) can shift the pairs. Appends the pairs (views into `text`) to
// `out`; false with the reason when the text is cut short or malformed (the pairs before that
// stay).
using StoredEntryText = std::pair<std::string_view, std::string_view>;
bool SplitStoredEntries(std::string_view text, std::vector<StoredEntryText>& out,
                        std::string& error);

}  // namespace rw
