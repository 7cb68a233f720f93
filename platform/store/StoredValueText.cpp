#include "platform/store/StoredValueText.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rw {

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
    const std::string body(text.substr(2));
    if (kind == 's') return StoredValue{body};
    if (body.empty() || body.front() == ' ' || body.front() == '\t') {
        error = "no number after the kind";
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    if (kind == 'i') {
        const long long v = std::strtoll(body.c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            error = "\"" + body + "\" is not a whole 32-bit number";
            return std::nullopt;
        }
        return StoredValue{static_cast<std::int32_t>(v)};
    }
    if (kind == 'f') {
        const float v = std::strtof(body.c_str(), &end);
        if (*end != '\0') {
            error = "\"" + body + "\" is not a number";
            return std::nullopt;
        }
        return StoredValue{v};
    }
    error = std::string("unknown kind '") + kind + "'";
    return std::nullopt;
}

}  // namespace rw
