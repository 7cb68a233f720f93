#include "platform/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/ui/Font.h"

namespace rw {

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> Document(std::string& error) {
        JsonValue v;
        bool ok = Value(v, 0);
        SkipSpace();
        if (ok && pos_ != text_.size()) ok = Fail("text after the value");
        if (!ok) {
            error = why_ + " at byte " + std::to_string(pos_);
            return std::nullopt;
        }
        return v;
    }

private:
    bool Fail(const char* why) {
        if (why_.empty()) why_ = why;
        return false;
    }

    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return Fail("an unknown word");
        pos_ += word.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        if (depth > JsonValue::kMaxDepth) return Fail("nested too deeply");
        SkipSpace();
        if (pos_ >= text_.size()) return Fail("the text ends before a value");
        const char c = text_[pos_];
        switch (c) {
            case '{':
                return Object(v, depth);
            case '[':
                return Array(v, depth);
            case '"':
                v.kind_ = JsonValue::Kind::String;
                return String(v.text_);
            case 't':
                v.kind_ = JsonValue::Kind::Bool;
                v.bool_ = true;
                return Literal("true");
            case 'f':
                v.kind_ = JsonValue::Kind::Bool;
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return Number(v);
        }
    }

    bool Object(JsonValue& v, int depth) {
        v.kind_ = JsonValue::Kind::Object;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("a member without a name");
            std::string key;
            if (!String(key)) return false;
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("a member without ':'");
            ++pos_;
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            v.members_.emplace_back(std::move(key), std::move(member));
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
            return Fail("an object not closed");
        }
    }

    bool Array(JsonValue& v, int depth) {
        v.kind_ = JsonValue::Kind::Array;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            v.items_.push_back(std::move(item));
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
            return Fail("an array not closed");
        }
    }

    bool Hex4(std::uint32_t& out) {
        if (pos_ + 4 > text_.size()) return Fail("a cut \\u escape");
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[pos_++];
            out <<= 4;
            if (h >= '0' && h <= '9')
                out |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                out |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                out |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return Fail("a bad \\u escape");
        }
        return true;
    }

    bool String(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (pos_ >= text_.size()) return Fail("a string not closed");
            const char c = text_[pos_];
            if (c == '"') return ++pos_, true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("a control byte in a string");
            if (c != '\\') {
                // Malformed UTF-8 becomes U+FFFD, so no string of ours holds it.
                const std::size_t start = pos_;
                const char32_t cp = NextCodePoint(text_, pos_);
                if (cp == 0xFFFD && text_.substr(start, 3) != "\xEF\xBF\xBD")
                    AppendUtf8(out, cp);
                else
                    out.append(text_.substr(start, pos_ - start));
                continue;
            }
            if (++pos_ >= text_.size()) return Fail("a string not closed");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out.push_back(e);
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        std::uint32_t low = 0;
                        if (!Hex4(low)) return false;
                        cp = low >= 0xDC00 && low <= 0xDFFF
                                 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)
                                 : 0xFFFD;
                    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                        cp = 0xFFFD;
                    }
                    AppendUtf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default:
                    return Fail("an unknown escape");
            }
        }
    }

    bool Number(JsonValue& v) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        const auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (!digits()) return Fail("not a value");
        if (pos_ < text_.size() && text_[pos_] == '.' && (++pos_, !digits()))
            return Fail("a number without digits after '.'");
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (!digits()) return Fail("a number without an exponent");
        }
        v.kind_ = JsonValue::Kind::Number;
        v.text_ = std::string(text_.substr(start, pos_ - start));
        v.number_ = std::strtod(v.text_.c_str(), nullptr);
        if (!std::isfinite(v.number_)) return Fail("a number too large");
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string why_;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string& error) {
    return JsonParser(text).Document(error);
}

const JsonValue& JsonValue::operator[](std::string_view key) const {
    static const JsonValue kNull;
    for (const auto& [name, value] : members_)
        if (name == key) return value;
    return kNull;
}

bool JsonValue::Has(std::string_view key) const {
    for (const auto& member : members_)
        if (member.first == key) return true;
    return false;
}

std::string JsonValue::String(std::string_view fallback) const {
    return kind_ == Kind::String ? text_ : std::string(fallback);
}

bool JsonValue::Bool(bool fallback) const {
    return kind_ == Kind::Bool ? bool_ : fallback;
}

double JsonValue::Number(double fallback) const {
    return kind_ == Kind::Number ? number_ : fallback;
}

std::optional<std::int64_t> JsonValue::Integer() const {
    if (kind_ != Kind::Number && kind_ != Kind::String) return std::nullopt;
    std::int64_t out = 0;
    const char* first = text_.data();
    const char* last = first + text_.size();
    const auto [end, ec] = std::from_chars(first, last, out);
    if (ec != std::errc() || end != last) return std::nullopt;
    return out;
}

}  // namespace rw
