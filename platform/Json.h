// A small streaming JSON writer for snapshots: values are written in order, commas placed for you.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace rw {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The next value belongs to this key (inside an object).
    JsonWriter& Key(std::string_view key);

    // UTF-8 goes out as it is; a byte that starts no well-formed character is written as
    // U+FFFD, so the line stays valid JSON whatever a stored text holds.
    JsonWriter& Value(std::string_view text);
    JsonWriter& Value(const char* text) { return Value(std::string_view(text)); }
    JsonWriter& Value(const std::string& text) { return Value(std::string_view(text)); }
    JsonWriter& Value(bool b);
    JsonWriter& Value(int v) { return Value(static_cast<std::int64_t>(v)); }
    JsonWriter& Value(std::int64_t v);
    JsonWriter& Value(std::uint64_t v);
    JsonWriter& Value(float v);
    JsonWriter& Value(double v);
    JsonWriter& Value(Vec3 v);
    JsonWriter& Null();

    template <class T>
    JsonWriter& Field(std::string_view key, const T& v) {
        Key(key);
        return Value(v);
    }

    const std::string& str() const { return out_; }

private:
    void Separate();
    template <class F>
    JsonWriter& Real(F v);
    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace rw
