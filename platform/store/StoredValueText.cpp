/*
 * Turns a typed value into text with a one-letter kind in front and back again, and cuts a
 * length-prefixed dump into pairs of key and value. The splitter leaves a value's text as it
 * stands, so its kind still has to be read by the decoder. Failure shows in the return value, with
 * the reason in `error`, which success leaves untouched.
 */
#include "platform/store/StoredValueText.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/Charconv.h"
#include "platform/Text.h"

namespace rw {

namespace {

// A damaged value for a message: quoted, bytes outside printable ASCII as \xNN, cut at 40.
std::string Quoted(std::string_view text) {
    return QuotedForMessage(text, 40, true);
}

}  // namespace

std::string EncodeStoredValue(const StoredValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return "i:" + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        // Nine significant digits bring every float back bit for bit.
        char buf[32];
        std::snprintf(buf, sizeof buf, "f:%.9g", static_cast<double>(*f));
        return buf;
    }
    return "s:" + std::get<std::string>(value);
}

std::optional<StoredValue> DecodeStoredValue(std::string_view text, std::string& error) {
    if (text.size() < 2 || text[1] != ':') {
        error = "no kind before the value";
        return std::nullopt;
    }
    const char kind = text[0];
    // The size check above makes substr(2) valid. "s:" leaves an empty body and decodes to an
    // empty string; further colons in a string are kept, as just the second byte is looked at.
    const std::string_view body = text.substr(2);
    if (kind == 's') return StoredValue{std::string(body)};
    if (kind == 'i') {
        std::int32_t v = 0;
        if (ParseInteger(body, v) != std::errc()) {
            error = Quoted(body) + " is not a whole 32-bit number";
            return std::nullopt;
        }
        return StoredValue{v};
    }
    if (kind == 'f') {
        float v = 0;
        if (const std::errc ec = ParseReal(body, v); ec != std::errc()) {
            error = Quoted(body) + (ec == std::errc::result_out_of_range
                                        ? " is beyond the range of a float"
                                        : " is not a decimal number");
            return std::nullopt;
        }
        return StoredValue{v};
    }
    error = "unknown kind " + Quoted(text.substr(0, 1));
    return std::nullopt;
}

bool SplitStoredEntries(std::string_view text, std::vector<StoredEntryText>& out,
                        std::string& error) {
    auto next = [&](std::string_view& part) {
        // In "4:Coin4:i:12" the first colon, at 1, ends the length 4; "Coin" is taken and 6 bytes
        // go. The rest, "4:i:12", gives "i:12", whose own colon is counted over, not searched.
        const std::size_t colon = text.find(':');
        std::size_t length = 0;
        if (colon == std::string_view::npos ||
            ParseInteger(text.substr(0, colon), length) != std::errc() ||
            length > text.size() - colon - 1) {
            error = "the browser's entries are cut short or malformed at " + Quoted(text);
            return false;
        }
        part = text.substr(colon + 1, length);
        text.remove_prefix(colon + 1 + length);
        return true;
    };
    while (!text.empty()) {
        std::string_view key, value;
        if (!next(key) || !next(value)) return false;
        out.emplace_back(key, value);
    }
    return true;
}

}  // namespace rw
