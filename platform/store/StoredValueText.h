// A stored value as one line of text that says its kind: "i:42", "f:1.5", "s:any text". For
// stores that keep only text (the browser's localStorage), so an int comes back an int.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/store/KeyValueStore.h"

namespace rw {

std::string EncodeStoredValue(const StoredValue& value);
// The value, or nothing with the reason in `error` when the text is not one of ours (or was
// damaged): no kind, an unknown kind, or a number that does not read back whole.
std::optional<StoredValue> DecodeStoredValue(std::string_view text, std::string& error);

}  // namespace rw
