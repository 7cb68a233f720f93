/*
 * Builds JSON text by appending to one output, without checking that the calls form a valid
 * document. first_ holds a flag for each open object or array, true until its first item is
 * written. With afterKey_ it lets Separate place the commas, so callers never do. Begin and End
 * calls must pair up, since each End pops a flag.
 */
#include "platform/Json.h"

#include "platform/Charconv.h"
#include "platform/Text.h"

#include <charconv>
#include <cmath>

namespace rw {

// Runs ahead of each key and value. Right after a key it writes nothing; otherwise it writes a
// comma unless the item is the container's first. For keys a and b with values 1 and 2, the only
// comma comes before b. At the top level first_ is empty and nothing is written.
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
    // Set after the key is written: any earlier, Separate would use the flag up on the key itself
    // and treat the value as a new item.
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
            if (const std::size_t n = Utf8SequenceLength(text, at)) {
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
                    // u is below 0x20, so two hex digits complete the escape: 0x1f gives 1 and f.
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
    // Must follow the finite check, because Null calls Separate itself and a second call could add
    // a stray comma.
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
