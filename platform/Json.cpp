#include "platform/Json.h"

#include "platform/Charconv.h"

#include <charconv>
#include <cmath>

namespace rw {

namespace {

bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the byte there starts none.
std::size_t SequenceLength(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const std::size_t left = s.size() - at;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continuation(b(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !Continuation(b(1)) || !Continuation(b(2))) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !Continuation(b(1)) || !Continuation(b(2)) || !Continuation(b(3))) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

}  // namespace

void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_.push_back(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    out_.push_back('{');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    out_.push_back('}');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    Separate();
    out_.push_back('[');
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    out_.push_back(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    Value(key);
    out_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view text) {
    Separate();
    out_.push_back('"');
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // A JSON text is UTF-8: a byte that starts no character (a stored text that came
            // from elsewhere) is written as the replacement character, so every snapshot parses.
            if (const std::size_t n = SequenceLength(text, at)) {
                out_.append(text.substr(at, n));
                at += n;
            } else {
                out_ += "\\ufffd";
                ++at;
            }
            continue;
        }
        ++at;
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (u < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    out_ += "\\u00";
                    out_.push_back(hex[u >> 4]);
                    out_.push_back(hex[u & 15]);
                } else {
                    out_.push_back(c);
                }
        }
    }
    out_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::Value(bool b) {
    Separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Value(std::int64_t v) {
    Separate();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::Value(std::uint64_t v) {
    Separate();
    out_ += std::to_string(v);
    return *this;
}

template <class F>
JsonWriter& JsonWriter::Real(F v) {
    // JSON has no NaN or infinity; a damaged value shows as null rather than breaking the line.
    if (!std::isfinite(v)) return Null();
    Separate();
    char buf[32];
    out_.append(buf,
                FloatToChars(buf, buf + sizeof buf, v));  // shortest text that reads back the same
    return *this;
}

JsonWriter& JsonWriter::Value(float v) {
    return Real(v);
}
JsonWriter& JsonWriter::Value(double v) {
    return Real(v);
}

JsonWriter& JsonWriter::Value(Vec3 v) {
    BeginArray();
    Value(v.x);
    Value(v.y);
    Value(v.z);
    return EndArray();
}

JsonWriter& JsonWriter::Null() {
    Separate();
    out_ += "null";
    return *this;
}

}  // namespace rw
