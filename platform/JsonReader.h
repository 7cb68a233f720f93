// A small JSON reader for the answers of a server: the whole text is parsed into a tree of
// values, or refused with why. Outside text, so it is bounded: nesting, size and numbers are
// checked, and a member that is missing or of another kind reads as the fallback the caller
// gives, never as a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rw {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // Deeper text than this is refused: no answer of ours nests more than a few levels.
    static constexpr int kMaxDepth = 32;

    // The value the text holds, or empty with why (the first fault, with its byte offset).
    static std::optional<JsonValue> Parse(std::string_view text, std::string& error);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isString() const { return kind_ == Kind::String; }
    bool isNumber() const { return kind_ == Kind::Number; }

    // A member of an object; null (a shared Null value) when missing or this is no object.
    const JsonValue& operator[](std::string_view key) const;
    bool Has(std::string_view key) const;
    // An array's items; empty for anything else.
    const std::vector<JsonValue>& items() const { return items_; }

    // The value as that kind, or the fallback when it is another kind. An integer is a number
    // with no fraction that fits 64 bits; a text of decimal digits is read as one too, as big
    // identifiers travel as text.
    std::string String(std::string_view fallback = {}) const;
    bool Bool(bool fallback) const;
    double Number(double fallback) const;
    std::optional<std::int64_t> Integer() const;

private:
    friend class JsonParser;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string text_;  // a string, or a number's own digits
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace rw
